/*
 * Shows one row of the inherited list, centred in the rectangle, and moves on by a row at a click.
 * The selection of CListBox is the state that links the two: OnLeftClick changes it and Draw looks
 * it up again on the next frame.
 */
#include "ui/SpinList.h"
#include "engine/Grfx.h"
#include "ui/ControlManager.h"
#include "ui/ControlText.h"

int CSpinList::CreateSpin(const char* newName, float newLeft, float newTop, float newRight, float newBottom,
                          const tagUIColor& disabled, const tagUIColor& normal, const tagUIColor& focused,
                          int sizeClass, int outline) {
    // CListBox takes five colours: normal and focused are passed twice so that the selected row
    // looks like the others.
    return CListBox::Create(newName, newLeft, newTop, newRight, newBottom, disabled, normal, focused, normal, focused,
                            sizeClass, outline);
}

void CSpinList::OnLeftClick() {
    // With three rows and row 2 selected, 2 < 2 fails and the wrap goes to row 0. A single
    // selected row stays put, without a sound.
    if (selection < RowCount() - 1) {
        if (SelectNext()) container->PlaySound(UISOUND_KEYPRESS);
    } else if (RowCount() >= 2) {
        // Back to the first row, written directly: no click is reported for the wrap.
        selection = 0;
        container->PlaySound(UISOUND_KEYPRESS);
    }
}

void CSpinList::Draw() {
    const int shown = ValidSelection();
    CGrfx* grfx = container->GetGrfx();
    // A negative index means no row can be shown, so this test must come before texts is indexed.
    if (shown < 0 || !grfx) return;
    const char* text = texts[shown].c_str();
    const int font = container->GetFont(fontSizeClass);
    int w = 0, h = 0;
    grfx->GetTextSize(font, &w, &h, text);
    const int x = container->ToPixelX((left + right) * 0.5f) - (w >> 1);
    const int y = container->ToPixelY((top + bottom) * 0.5f) - (h >> 1);
    const int enabledNow = IsEnabled();
    if (outlineAlpha > 0 && enabledNow) ControlText::DrawOutline(container, font, x, y, outlineAlpha, text);
    tagUIColor color = disabledColor;
    if (enabledNow) {
        color = IsFocused() ? focusedColor : normalColor;
        if (IsHover() && CanFocus()) color = ControlText::Highlighted(color, container->GetHighlightOffset());
    }
    ControlText::Draw(container, font, x, y, color, text);
}
