/*
 * Turns mouse presses into steps of another control and draws the two arrows, with the one under
 * the mouse in the hover colour. Update and Draw both ask IsActive and IsLowerHalf, so the lit
 * arrow is the one a press steps. The buddy belongs to others: OnControlRemoved has to hear of its
 * removal, or Update would go on using a dead pointer.
 */
#include "ui/UpDown.h"
#include "engine/Grfx.h"
#include "ui/ControlManager.h"
#include "ui/ControlText.h"
#include "ui/PictureResource.h"

int CUpDown::Create(const char* newName, const char* file, float newLeft, float newTop, float newRight,
                    float newBottom, const tagUIColor& disabled, const tagUIColor& normal, const tagUIColor& hover,
                    int outline, CControl* newBuddy) {
    if (!CControl::Create(newName, newLeft, newTop, newRight, newBottom)) return 0;
    // Gives back the picture of an earlier Create, whose handles the load below would overwrite.
    ReleaseResources();
    if (!PictureResource::Load(file, &resource, &texture)) return 0;
    CopyColor(disabledColor, disabled);
    CopyColor(normalColor, normal);
    CopyColor(hoverColor, hover);
    outlineAlpha = ControlText::ClampAlpha(outline);
    buddy = newBuddy;
    return 1;
}

void CUpDown::ReleaseResources() { PictureResource::Release(&resource, &texture); }

void CUpDown::OnControlRemoved(CControl* removed) {
    CControl::OnControlRemoved(removed);
    if (removed == buddy) buddy = nullptr;
}

// Without a buddy the arrows still look active, though Update does nothing then.
int CUpDown::IsActive() { return IsEnabled() && (!buddy || buddy->IsEnabled()); }

// A mouse exactly on the middle line counts as lower.
int CUpDown::IsLowerHalf() const { return container->GetMouseY() >= top + (bottom - top) * 0.5f; }

void CUpDown::Update() {
    if (!IsActive() || !buddy || !IsHover()) return;
    const int leftPress = container->IsLeftPressed();
    if (!leftPress && !container->IsRightPressed()) return;
    // The left button wins when both are pressed.
    const int steps = leftPress ? 1 : 10;
    container->SetFocus(buddy);
    container->ConsumeMouseClicks();
    const int down = IsLowerHalf();
    int changed = 0;
    // A step that changes nothing does not end the loop, and one sound covers up to ten steps.
    for (int i = 0; i < steps; ++i)
        if (down ? buddy->StepDown() : buddy->StepUp()) changed = 1;
    if (changed) container->PlaySound(UISOUND_KEYPRESS);
}

void CUpDown::Draw() {
    CGrfx* grfx = container->GetGrfx();
    if (!grfx) return;
    const float x = static_cast<float>(container->ToPixelX(left));
    const float y = static_cast<float>(container->ToPixelY(top));
    const int wi = container->ToPixelX(right - left) + 1;
    const int hi = container->ToPixelY(bottom - top) + 1;
    // The half is a whole number of pixels: a height of 33 gives 16.
    const float w = static_cast<float>(wi), h = static_cast<float>(hi), half = static_cast<float>(hi >> 1);
    // Nine black copies, shifted by up to one pixel each way, form the outline. They must come
    // before the picture, which covers their middle.
    if (outlineAlpha > 0 && IsEnabled())
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j)
                grfx->Blit2D(texture, x + static_cast<float>(i), y + static_cast<float>(j), w, h, outlineAlpha, 1, 0, 0,
                             0, 0, nullptr, 0, 0, 0, 0);
    const int active = IsActive();
    const int over = active && IsHover();
    // Kept for the sound test below: moving from the upper to the lower arrow gives 1 then -1,
    // leaving gives 1 then 0.
    const int previousArrow = hoveredArrow;
    hoveredArrow = 0;
    const tagUIColor& whole = active ? normalColor : disabledColor;
    grfx->Blit2D(texture, x, y, w, h, whole.a, 1, whole.r, whole.g, whole.b, 0, nullptr, 0, 0, 0, 0);
    if (over) {
        const tagUIColor& c = hoverColor;
        if (IsLowerHalf()) {
            // The lower arrow is taken from the texel rows that start at ARROW_ROWS.
            grfx->Blit2DMapped(texture, x, y + half, w, half, 0, static_cast<float>(ARROW_ROWS), -1, -1, 0, 0, c.a, 1,
                               c.r, c.g, c.b);
            hoveredArrow = -1;
        } else {
            grfx->Blit2DMapped(texture, x, y, w, half, 0, 0, -1, static_cast<float>(ARROW_ROWS), 0, 0, c.a, 1, c.r,
                               c.g, c.b);
            hoveredArrow = 1;
        }
    }
    // The focus sound marks entering the control and each change of the arrow under the
    // mouse, leaving included.
    if (over && !wasHovered) container->PlaySound(UISOUND_CHANGE_FOCUS);
    else if (previousArrow != 0 && previousArrow != hoveredArrow) container->PlaySound(UISOUND_CHANGE_FOCUS);
    // This begins as 1, so a control first drawn under the mouse makes no sound until the mouse
    // has left and come back.
    wasHovered = over;
}
