/*
 * Lets a mouse click on a picture step another control, or count as a click on the picture itself
 * when there is no target. Update handles the click and Draw handles the glow and the hover sound.
 * Both go through IsActive, so an arrow whose target is disabled neither reacts nor lights up.
 */
#include "ui/Arrow.h"
#include "engine/Grfx.h"
#include "engine/Numbers.h"
#include "ui/ControlManager.h"

int CArrow::Create(const char* newName, const char* file, float newLeft, float newTop, float newRight,
                   float newBottom, const tagUIColor& color, int newShadowAlpha, int newDirection, CControl* newTarget) {
    if (!CImage::Create(newName, file, newLeft, newTop, newRight, newBottom, newShadowAlpha, 0)) return 0;
    CopyColor(arrowColor, color);
    direction = newDirection;
    target = newTarget;
    return 1;
}

void CArrow::OnControlRemoved(CControl* removed) {
    CImage::OnControlRemoved(removed);
    // Without this, IsActive and Update would go on using a control that has been removed.
    if (target == removed) target = nullptr;
}

int CArrow::IsActive() { return IsEnabled() && (!target || target->IsEnabled()); }

void CArrow::Update() {
    if (!IsActive() || !IsHover()) return;
    if (!container->IsLeftPressed() && !container->IsRightPressed()) return;
    if (target) {
        container->SetFocus(target);
        container->ConsumeMouseClicks();
        const int stepped = direction == 0 ? target->SelectPrevious() : target->SelectNext();
        // A step that returns 0, as CCategoryList gives when it has no rows, makes no sound.
        if (stepped) container->PlaySound(UISOUND_KEYPRESS);
    } else {
        SetClicked(1);
        container->PlaySound(UISOUND_KEYPRESS);
    }
}

void CArrow::Draw() {
    if (texture < 0) return;
    if (IsHover() && IsActive()) {
        brightness = 1.0f;
        // The sound plays once per entry of the mouse. The flag starts at 1, so a mouse already
        // over the arrow at its first drawing stays silent until it has left and come back.
        if (!wasHovered) {
            container->PlaySound(UISOUND_CHANGE_FOCUS);
            wasHovered = 1;
        }
    } else {
        wasHovered = 0;
        if (brightness != 0.0f) {
            // Scaling by the frame time keeps the fade independent of the frame rate: a frame of
            // 0.1 s takes off 0.2.
            brightness -= 2.0f * container->GetFrameTime();
            if (brightness < 0.0f) brightness = 0.0f;
        }
    }
    // At zero brightness nothing is drawn, not even the shadow. Otherwise only the alpha is
    // scaled: 200 at half brightness becomes 100, while the shadow keeps its full strength.
    if (brightness != 0.0f) {
        tagUIColor color = arrowColor;
        color.a = static_cast<unsigned char>(FloatToInt(static_cast<float>(arrowColor.a) * brightness));
        DrawImage(texture, &color, shadowAlpha);
    }
}

void CArrow::DrawImage(int textureId, const tagUIColor* color, int shadow) {
    CGrfx* grfx = container->GetGrfx();
    if (!grfx) return;
    const float x = static_cast<float>(container->ToPixelX(left)), y = static_cast<float>(container->ToPixelY(top));
    const float w = static_cast<float>(container->ToPixelX(right - left) + 1);
    const float h = static_cast<float>(container->ToPixelY(bottom - top) + 1);
    // The one horizontal measure serves both axes, so the shadow is shifted by equally many pixels
    // right and down.
    const float d = static_cast<float>(container->ToPixelX(0.005f));
    const int mirror = direction == 1 ? 1 : 0;
    if (shadow != 0)
        grfx->Blit2DMapped(textureId, x + d, y + d, w, h, -1, -1, -1, -1, mirror, 0, shadow, 1, 0, 0, 0);
    const tagUIColor c = color ? *color : tagUIColor{255, 255, 255, 255};
    grfx->Blit2DMapped(textureId, x, y, w, h, -1, -1, -1, -1, mirror, 0, c.a, 1, c.r, c.g, c.b);
}
