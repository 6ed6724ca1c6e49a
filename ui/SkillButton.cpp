/*
 * Shows a caption with a point count and lets keys move points between a store and the bar. Draw
 * paints first and reads the keys afterwards, so a changed count appears on the next Draw. StepUp
 * and StepDown move one point each, keep the store in balance and write the bound value through
 * WriteValue. A key acts on the frame it goes down, found by comparing keyNow with keyBefore.
 */
#include "ui/SkillButton.h"
#include <string>
#include "engine/Grfx.h"
#include "engine/Input.h"
#include "ui/ControlManager.h"
#include "ui/ControlText.h"

namespace {
enum { KEY_UP, KEY_DOWN, KEY_PAGE_UP, KEY_PAGE_DOWN };
}

int CSkillButton::Create(const char* newName, float newLeft, float newTop, float newRight, float newBottom,
                         const char* newCaption, int newMinimum, int newMaximum, int newPoints, int* newPool,
                         float* newValue, const tagUIColor& disabled, const tagUIColor& normal,
                         const tagUIColor& focused, int sizeClass, int outline) {
    if (!CControl::Create(newName, newLeft, newTop, newRight, newBottom)) return 0;
    caption = newCaption ? newCaption : "";
    CopyColor(disabledColor, disabled);
    CopyColor(normalColor, normal);
    CopyColor(focusedColor, focused);
    fontSizeClass = sizeClass;
    outlineAlpha = ControlText::ClampAlpha(outline);
    minimum = newMinimum;
    maximum = newMaximum;
    SetPoints(newPoints, newPool, newValue);
    return 1;
}

void CSkillButton::SetPoints(int newPoints, int* newPool, float* newValue) {
    // A null address becomes an empty source. Any other address is fixed in the source, so this
    // form must be called again if the target moves.
    SetPoints(newPoints, newPool ? PoolSource([newPool] { return newPool; }) : PoolSource(),
              newValue ? ValueSource([newValue] { return newValue; }) : ValueSource());
}

void CSkillButton::SetPoints(int newPoints, PoolSource newPool, ValueSource newValue) {
    // The starting points become the floor, so StepDown can take back only points added since this
    // call.
    floor = points = newPoints;
    pool = std::move(newPool);
    valueSource = std::move(newValue);
}

void CSkillButton::OnLeftClick() {
    SetClicked(1);
    container->PlaySound(UISOUND_BUTTON_CLICK);
}

void CSkillButton::WriteValue() {
    float* value = valueSource ? valueSource() : nullptr;
    // 15 points of 20 write 0.75; a maximum of zero writes 0 instead of dividing by it.
    if (value) *value = maximum != 0 ? static_cast<float>(points) / static_cast<float>(maximum) : 0.0f;
}

// The limits are tested before anything changes, so a refused step leaves points, store and value
// as they were. Without a store, only the maximum limits the points.
int CSkillButton::StepUp() {
    int* store = pool ? pool() : nullptr;
    if (points >= maximum) return 0;
    // Points are spent from the store only while it holds some.
    if (store && *store <= 0) return 0;
    ++points;
    if (store) --*store;
    WriteValue();
    return 1;
}

int CSkillButton::StepDown() {
    // The higher of the two limits decides: with floor 5 and minimum 3, lowering stops at 5.
    if (points <= floor || points <= minimum) return 0;
    --points;
    if (int* store = pool ? pool() : nullptr) ++*store;
    WriteValue();
    return 1;
}

void CSkillButton::Draw() {
    CGrfx* grfx = container->GetGrfx();
    if (!grfx) return;
    const int font = container->GetFont(fontSizeClass);
    int w = 0, h = 0;
    grfx->GetTextSize(font, &w, &h, caption.c_str());
    int x = container->ToPixelX(left);
    const int y = container->ToPixelY((top + bottom) * 0.5f) - (h >> 1);
    const int outline = outlineAlpha > 0 && IsEnabled();
    tagUIColor color = disabledColor;
    if (IsEnabled()) {
        color = IsFocused() ? focusedColor : normalColor;
        if (IsHover() && CanFocus()) color = ControlText::Highlighted(color, container->GetHighlightOffset());
    }
    if (outline) ControlText::DrawOutline(container, font, x, y, outlineAlpha, caption.c_str());
    ControlText::Draw(container, font, x, y, color, caption.c_str());

    const std::string number = std::to_string(points);
    int nw = 0, nh = 0;
    grfx->GetTextSize(font, &nw, &nh, number.c_str());
    // The measured width is subtracted so that the number stays flush with the right edge as its
    // digits change.
    x = container->ToPixelX(right) - nw;
    const int ny = container->ToPixelY((top + bottom) * 0.5f) - (nh >> 1);
    if (outline) ControlText::DrawOutline(container, font, x, ny, outlineAlpha, number.c_str());
    ControlText::Draw(container, font, x, ny, color, number.c_str());

    CInput* input = container->GetInput();
    // Leaving before keyBefore is updated means a draw-only pass cannot use up a key press.
    if (!input || container->IsDrawOnly()) return;
    // Several keys share one state, so pressing a second one while the first is held is not a new
    // press.
    keyNow[KEY_UP] = input->KeyRead(0xC8) || input->KeyRead(0x48);
    keyNow[KEY_DOWN] = input->KeyRead(0xD0) || input->KeyRead(0x4C) || input->KeyRead(0x50);
    keyNow[KEY_PAGE_UP] = input->KeyRead(0xC9) ? 1 : 0;
    keyNow[KEY_PAGE_DOWN] = input->KeyRead(0xD1) ? 1 : 0;
    auto pressed = [this](int k) { return keyNow[k] && !keyBefore[k]; };
    if (IsEnabled() && IsFocused()) {
        if (pressed(KEY_UP) || pressed(KEY_PAGE_UP)) {
            int changed = 0;
            // Steps past a limit are refused one by one, so with 4 points left in the store a page
            // step adds 4. The sound plays once if at least one step succeeded.
            for (int i = 0, n = keyNow[KEY_PAGE_UP] ? 10 : 1; i < n; ++i) changed |= StepUp();
            if (changed) container->PlaySound(UISOUND_KEYPRESS);
        }
        if (pressed(KEY_DOWN) || pressed(KEY_PAGE_DOWN)) {
            int changed = 0;
            for (int i = 0, n = keyNow[KEY_PAGE_DOWN] ? 10 : 1; i < n; ++i) changed |= StepDown();
            if (changed) container->PlaySound(UISOUND_KEYPRESS);
        }
    }
    // This is done without focus too, so a key already held when the focus arrives does not count
    // as pressed.
    for (int k = 0; k < 4; ++k) keyBefore[k] = keyNow[k];
}
