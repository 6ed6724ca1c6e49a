/*
 * Loads the two pictures of a toggle, draws the one that fits its value and flips the value from
 * inside Draw. Create has to succeed first, since Draw uses the textures it loaded. The press is
 * read from the container while drawing, so a check box that is not drawn does not react to input.
 */
#include "ui/CheckBox.h"
#include "engine/Grfx.h"
#include "ui/ControlManager.h"
#include "ui/ControlText.h"
#include "ui/PictureResource.h"

int CCheckBox::Create(const char* newName, float newLeft, float newTop, float newRight, float newBottom,
                      const char* checkedFile, const char* uncheckedFile, const tagUIColor& disabled,
                      const tagUIColor& normal, const tagUIColor& focused, int outline, int checked) {
    if (!CControl::Create(newName, newLeft, newTop, newRight, newBottom)) return 0;
    // A second Create on the same object first gives back the pictures of the earlier one.
    ReleaseResources();
    if (!PictureResource::Load(checkedFile, &checkedResource, &checkedTexture) ||
        !PictureResource::Load(uncheckedFile, &uncheckedResource, &uncheckedTexture)) {
        // One picture may already be loaded when the other fails, so both are released.
        ReleaseResources();
        return 0;
    }
    value = checked;
    CopyColor(disabledColor, disabled);
    CopyColor(normalColor, normal);
    CopyColor(focusedColor, focused);
    outlineAlpha = ControlText::ClampAlpha(outline);
    return 1;
}

void CCheckBox::ReleaseResources() {
    PictureResource::Release(&checkedResource, &checkedTexture);
    PictureResource::Release(&uncheckedResource, &uncheckedTexture);
}

void CCheckBox::Draw() {
    CGrfx* grfx = container->GetGrfx();
    if (!grfx) return;
    const float x = static_cast<float>(container->ToPixelX(left));
    const float y = static_cast<float>(container->ToPixelY(top));
    const float w = static_cast<float>(container->ToPixelX(right - left) + 1);
    const float h = static_cast<float>(container->ToPixelY(bottom - top) + 1);
    const int enabledNow = IsEnabled();
    // Chosen before the input below, so a toggle shows its new picture from the next draw on.
    const int texture = value ? checkedTexture : uncheckedTexture;
    // Nine black copies, shifted by -1 to 1 pixel each way, form the outline under the picture.
    if (outlineAlpha > 0 && enabledNow)
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j)
                grfx->Blit2D(texture, x + static_cast<float>(i), y + static_cast<float>(j), w, h, outlineAlpha, 1, 0,
                             0, 0, 0, nullptr, 0, 0, 0, 0);
    tagUIColor color = disabledColor;
    if (enabledNow) {
        color = normalColor;
        if (IsFocused()) {
            color = focusedColor;
            // The draw-only pass of DrawProgressFrame must not change the value.
            if (!container->IsDrawOnly() && (container->IsLeftPressed() || container->IsSpacePressed())) {
                value = value ? 0 : 1;
                container->PlaySound(UISOUND_BUTTON_CLICK);
            }
        }
        if (IsHover()) color = ControlText::Highlighted(color, container->GetHighlightOffset());
    }
    grfx->Blit2D(texture, x, y, w, h, color.a, 1, color.r, color.g, color.b, 0, nullptr, 0, 0, 0, 0);
}
