/*
 * Draws a caption coloured by state and turns hotkeys into clicks. The mouse, Enter, Space and the
 * hotkeys all end in OnLeftClick, which sets the clicked state and plays the sound. Hotkeys are
 * polled at the end of Draw, so a button that is not drawn does not answer them.
 */
#include "ui/Button.h"
#include "engine/Grfx.h"
#include "engine/Input.h"
#include "ui/ControlManager.h"
#include "ui/ControlText.h"


int CButton::Create(const char* newName, float newLeft, float newTop, float newRight, float newBottom,
                    const char* newCaption, const tagUIColor& disabled, const tagUIColor& normal,
                    const tagUIColor& focused, int sizeClass, int outline) {
    if (!CControl::Create(newName, newLeft, newTop, newRight, newBottom)) return 0;
    caption = newCaption ? newCaption : "";
    CopyColor(disabledColor, disabled);
    CopyColor(normalColor, normal);
    CopyColor(focusedColor, focused);
    fontSizeClass = sizeClass;
    outlineAlpha = ControlText::ClampAlpha(outline);
    return 1;
}

void CButton::AddHotkey(int keyCode) {
    // The three vectors share one index and must grow together. Waiting starts at 1 so that a key
    // still held from before does not press the button.
    hotkeys.push_back(keyCode);
    hotkeyLastStates.push_back(0);
    hotkeyWaiting.push_back(1);
}

void CButton::OnLeftClick() {
    SetClicked(1);
    container->PlaySound(UISOUND_BUTTON_CLICK);
}

void CButton::Draw() {
    CGrfx* grfx = container->GetGrfx();
    if (!grfx) return;
    const int font = container->GetFont(fontSizeClass);
    int w = 0, h = 0;
    grfx->GetTextSize(font, &w, &h, caption.c_str());
    const int x = container->ToPixelX((left + right) * 0.5f) - (w >> 1);
    const int y = container->ToPixelY((top + bottom) * 0.5f) - (h >> 1);
    // A button that fails either test takes the disabled colour and gets no outline or highlight.
    const int active = IsEnabled() && CanFocus();
    if (outlineAlpha > 0 && active) ControlText::DrawOutline(container, font, x, y, outlineAlpha, caption.c_str());
    tagUIColor color = disabledColor;
    if (active) {
        color = IsFocused() ? focusedColor : normalColor;
        if (IsHover()) color = ControlText::Highlighted(color, container->GetHighlightOffset());
    }
    ControlText::Draw(container, font, x, y, color, caption.c_str());
    PollHotkeys();
}

void CButton::PollHotkeys() {
    // A page drawn by a progress thread does not read keys.
    CInput* input = container->GetInput();
    if (!input || container->IsDrawOnly()) return;
    for (size_t k = 0; k < hotkeys.size(); ++k) {
        const int down = input->KeyRead(hotkeys[k]) ? 1 : 0;
        if (!hotkeyWaiting[k]) {
            // Fires on a change of state, going up with actOnRelease and going down without it, so
            // a held key clicks once.
            const int fires = actOnRelease ? (hotkeyLastStates[k] && !down) : (!hotkeyLastStates[k] && down);
            // A disabled button does not answer its keys, as it does not answer the mouse.
            if (fires && IsEnabled()) OnLeftClick();
        } else if (!down) {
            // The first poll that finds the key up only arms it; a click needs a later change.
            hotkeyWaiting[k] = 0;
        }
        // Recorded for a disabled button too, so a key pressed during that time does not count as
        // a new press once the button is enabled.
        hotkeyLastStates[k] = down;
    }
}
