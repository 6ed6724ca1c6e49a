/*
 * Holds a fraction from 0 to 1 that the user changes by dragging the knob or holding keys. The
 * mouse callbacks only decide whether a drag is on; Draw turns the pointer position or the keys
 * into the value, then places the knob from it. Both ways need the focus, and a drag takes
 * precedence over the keys. Create loads the pictures and ReleaseResources lets them go together.
 */
#include "ui/Slider.h"
#include <algorithm>
#include <cmath>
#include "engine/Grfx.h"
#include "engine/Input.h"
#include "ui/ControlManager.h"
#include "ui/PictureResource.h"

namespace {
constexpr int KEY_CODE_LEFT = 0xCB, KEY_CODE_PAD4 = 0x4B, KEY_CODE_RIGHT = 0xCD, KEY_CODE_PAD6 = 0x4D;

// A stored value outside 0..1 (a settings file may hold anything) would put the knob off
// its track; one that is not a number is taken as 0.
float ClampFraction(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }
}  // namespace

int CSlider::Create(const char* newName, float newValue, float newTrackLeft, float newTrackRight, float newTrackY,
                    float newKnobSize, const char* knobFile, const char* hoverKnobFile, const char* trackFile,
                    int newReleaseSound) {
    sliderValue = ClampFraction(newValue);
    trackLeft = newTrackLeft;
    trackRight = newTrackRight;
    trackY = newTrackY;
    knobSize = newKnobSize;
    const float half = knobSize / 2.0f;
    // The control reaches half a knob beyond the track on each side, so the knob can be grabbed at
    // both ends. A track from 0.2 to 0.6 with a knob of 0.04 spans 0.18 to 0.62.
    if (!CControl::Create(newName, trackLeft - half, trackY - half, trackRight + half, trackY + half)) return 0;
    // Pictures from an earlier Create must go before the loads below overwrite their handles.
    ReleaseResources();
    // Loading stops at the first failure, and the release below then drops whatever was already
    // loaded. A null track file counts as success.
    const int ok = (!trackFile || PictureResource::Load(trackFile, &trackResource, &trackTexture)) &&
                   PictureResource::Load(knobFile, &knobResource, &knobTexture) &&
                   PictureResource::Load(hoverKnobFile, &hoverKnobResource, &hoverKnobTexture);
    if (!ok) {
        ReleaseResources();
        return 0;
    }
    releaseSound = newReleaseSound;
    return 1;
}

void CSlider::SetValue(float newValue) { sliderValue = ClampFraction(newValue); }

void CSlider::ReleaseResources() {
    PictureResource::Release(&knobResource, &knobTexture);
    PictureResource::Release(&hoverKnobResource, &hoverKnobTexture);
    PictureResource::Release(&trackResource, &trackTexture);
}

void CSlider::OnMouseHeld() {
    if (!IsFocused()) {
        dragging = 0;
        return;
    }
    // A running drag skips the bounds test, so it survives the pointer leaving the control and the
    // sound plays only at its start.
    if (dragging) return;
    const float mx = container->GetMouseX(), my = container->GetMouseY();
    if (left <= mx && mx <= right && top <= my && my <= bottom) {
        dragging = 1;
        container->PlaySound(UISOUND_KEYPRESS);
    }
}

void CSlider::OnMouseNotHeld() {
    // Releasing a button that never started a drag here stays silent.
    if (dragging && releaseSound != NO_SOUND) container->PlaySound(releaseSound);
    dragging = 0;
}

void CSlider::Draw() {
    // A slider that lost the focus (the page moved it on, a group took over) is not dragged.
    if (!IsFocused()) dragging = 0;
    CInput* input = container->GetInput();
    if (IsEnabled() && IsFocused() && input && !container->IsDrawOnly()) {
        // The keys are read during a drag as well, so one pressed then and still held afterwards
        // does not sound as a new press.
        leftDown = input->KeyRead(KEY_CODE_LEFT) || input->KeyRead(KEY_CODE_PAD4) ? 1 : 0;
        rightDown = input->KeyRead(KEY_CODE_RIGHT) || input->KeyRead(KEY_CODE_PAD6) ? 1 : 0;
        if (!dragging) {
            const float dt = container->GetFrameTime();
            if (leftDown && !leftDownBefore) container->PlaySound(UISOUND_KEYPRESS);
            if (leftDown) {
                // Holding a key speeds the knob up to a limit of 1. From rest with dt 0.1, the
                // speed becomes 0.2 and the value moves 0.02; the next frame gives 0.4 and 0.04.
                keySpeed = std::min(keySpeed + 2.0f * dt, 1.0f);
                sliderValue = std::max(sliderValue - dt * keySpeed, 0.0f);
            }
            if (rightDown && !rightDownBefore) container->PlaySound(UISOUND_KEYPRESS);
            if (rightDown) {
                keySpeed = std::min(keySpeed + 2.0f * dt, 1.0f);
                sliderValue = std::min(sliderValue + dt * keySpeed, 1.0f);
            }
            // The speed fades instead of dropping to zero, so a key pressed again quickly keeps
            // part of it.
            if (!leftDown && !rightDown) keySpeed = std::max(keySpeed - 4.0f * dt, 0.0f);
        } else if (trackRight > trackLeft) {
            // On a track from 0.2 to 0.6, a pointer at 0.3 gives 0.25. Clamping holds the knob at
            // the end when the pointer goes past it.
            sliderValue = ClampFraction((container->GetMouseX() - trackLeft) / (trackRight - trackLeft));
        }
    }

    // The knob is placed from the value of this frame, so a press on the track moves it at once.
    const float x = static_cast<float>(
        container->ToPixelX((trackRight - trackLeft) * sliderValue + trackLeft - knobSize * 0.5f));
    const float y = static_cast<float>(container->ToPixelY(trackY - knobSize * 0.5f));
    // One horizontal conversion serves for both width and height, which keeps the knob square in
    // pixels.
    const float side = static_cast<float>(container->ToPixelX(knobSize));
    if (CGrfx* grfx = container->GetGrfx()) {
        if (trackTexture >= 0)
            grfx->Blit2D(trackTexture, static_cast<float>(container->ToPixelX(trackLeft)), y,
                         static_cast<float>(container->ToPixelX(trackRight - trackLeft)), side, 255, 1, 255, 255, 255,
                         0, nullptr, 0, 0, 0, 0);
        grfx->Blit2D(IsHover() ? hoverKnobTexture : knobTexture, x, y, side, side, 255, 1, 255, 255, 255, 0, nullptr,
                     0, 0, 0, 0);
    }
    leftDownBefore = leftDown;
    rightDownBefore = rightDown;
}
