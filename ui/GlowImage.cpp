/*
 * Layers up to three textures by state and lets the focused image answer the mouse button, Space
 * or Enter. Create loads picture, glow and active picture in that order and stops at the first
 * failure. Draw also changes state: it can select the image, which clears the selection of the
 * others in its group through the container's control list.
 */
#include "ui/GlowImage.h"
#include <algorithm>
#include "ui/ControlManager.h"
#include "ui/PictureResource.h"

int CGlowImage::Create(const char* newName, const char* file, const char* glowFile, const char* activeFile,
                       float newLeft, float newTop, float newRight, float newBottom, const tagUIColor& newGlowColor,
                       const tagUIColor& newActiveColor, int newShadowAlpha, int newKeepAspect) {
    if (!CImage::Create(newName, file, newLeft, newTop, newRight, newBottom, newShadowAlpha, newKeepAspect)) return 0;
    CopyColor(glowColor, newGlowColor);
    CopyColor(activeColor, newActiveColor);
    if (!LoadGlowImage(glowFile)) return 0;
    return LoadActiveImage(activeFile);
}

void CGlowImage::ReleaseResources() {
    CImage::ReleaseResources();
    PictureResource::Release(&glowResource, &glowTexture);
    PictureResource::Release(&activeResource, &activeTexture);
}

void CGlowImage::SelectInGroup() {
    // The loop clears this image too, so its own flag must be set afterwards. The type test is
    // what makes the cast valid.
    for (int i = 0; i < container->GetControlCount(); ++i) {
        CControl* c = container->GetControl(i);
        if (c && c->GetType() == CONTROL_GLOW_IMAGE && c->GetUserData() == GetUserData())
            static_cast<CGlowImage*>(c)->SetSelected(0);
    }
    selected = 1;
}

void CGlowImage::Draw() {
    if (glowTexture >= 0) {
        const int shown = (glowOnHover && IsEnabled()) ? (IsFocused() || IsHover()) : selected;
        if (shown) DrawImage(glowTexture, &glowColor, 0);
    }
    // Without an active picture, focus alone selects. The glow pass above ran with the old
    // selection, so the glow is drawn here for this frame; testing selected first keeps it from
    // being drawn twice.
    if (activeTexture < 0 && IsFocused()) {
        if (!glowOnHover && !selected && glowTexture >= 0) DrawImage(glowTexture, &glowColor, 0);
        SelectInGroup();
    }
    if (texture >= 0) {
        tagUIColor color{255, 255, 255, 255};
        // The highlight works in reverse here: the picture is darkened until hovered, so an offset
        // of 40 turns 255 into 215.
        if (!glowOnHover && !IsHover()) {
            const unsigned char* offset = container->GetHighlightOffset();
            color.r = static_cast<unsigned char>(std::max(0, color.r - offset[0]));
            color.g = static_cast<unsigned char>(std::max(0, color.g - offset[1]));
            color.b = static_cast<unsigned char>(std::max(0, color.b - offset[2]));
        }
        DrawImage(texture, &color, selected ? 0 : shadowAlpha);
    }
    if (activeTexture >= 0 && IsFocused()) {
        // The aspect setting is a member, not an argument of DrawImage, so it is switched off for
        // this one call and put back for the next frame's picture.
        const int keep = keepAspect;
        keepAspect = 0;
        DrawImage(activeTexture, &activeColor, 0);
        keepAspect = keep;
    }
    if (IsFocused() && !container->IsDrawOnly()) {
        const int mouse = container->IsLeftPressed();
        if (mouse || container->IsSpacePressed() || container->IsEnterPressed()) {
            SelectInGroup();
            container->PlaySound(UISOUND_BUTTON_CLICK);
            // A key press sets the clicked state here; a mouse press only selects and plays the
            // sound.
            if (!mouse) SetClicked(1);
        }
    }
}
