/*
 * Edits a line of text from the characters the container collected, and draws it with a caret. The
 * work of a frame is in Draw: it first brings a numeric text into its range, then measures it,
 * takes typed characters if the box is active, and draws a separate string built from the text.
 * Because the range is applied at the start, a number typed or stepped out of range is corrected
 * in the text at the next Draw, while GetNumber clamps at once.
 */
#include "ui/InputBox.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include "engine/Grfx.h"
#include "engine/Time.h"
#include "ui/ControlManager.h"
#include "ui/ControlText.h"

int CInputBox::Create(const char* newName, float newLeft, float newTop, float newRight, float newBottom,
                      const char* newText, int newMaximumLength, const tagUIColor& disabled,
                      const tagUIColor& normal, const tagUIColor& focused, int sizeClass, int outline) {
    if (!CControl::Create(newName, newLeft, newTop, newRight, newBottom)) return 0;
    SetText(newText);
    // Any negative limit is stored as -1, which the typing test reads as no limit; 0 lets nothing
    // be typed.
    maximumLength = newMaximumLength < 0 ? -1 : newMaximumLength;
    CopyColor(disabledColor, disabled);
    CopyColor(normalColor, normal);
    CopyColor(focusedColor, focused);
    fontSizeClass = sizeClass;
    outlineAlpha = ControlText::ClampAlpha(outline);
    return 1;
}

void CInputBox::SetText(const char* newText) {
    text = newText ? newText : "";
    if (text.size() > static_cast<size_t>(TEXT_MAX)) text.resize(TEXT_MAX);
}

void CInputBox::SetNumberRange(int newMinimum, int newMaximum) {
    numeric = 1;
    minimum = newMinimum;
    maximum = newMaximum;
}

int CInputBox::ReadInteger(const char* p) {
    if (!p) return 0;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    int negative = 0;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long number = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        number = number * 10 + (*p - '0');
        // The cap is one above INT_MAX so that INT_MIN can still be reached once the sign is
        // applied, and it keeps a long row of digits from overflowing number. "-99999999999" stops
        // at 2147483648 and gives -2147483648; the same digits without the sign are clamped to
        // 2147483647.
        if (number > static_cast<long long>(INT_MAX) + 1) number = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) number = -number;
    return static_cast<int>(std::clamp<long long>(number, INT_MIN, INT_MAX));
}

int CInputBox::GetNumber() const {
    const int number = ReadInteger(text.c_str());
    if (!numeric) return number;
    // A reversed range keeps the minimum, as the clamp of the text does.
    return std::max(minimum, std::min(number, maximum));
}

int CInputBox::StepUp() {
    if (!numeric) return 0;
    const int number = ReadInteger(text.c_str());
    // The end of the int range is held, since adding 1 there would overflow; the box's own range
    // is left to ApplyRange.
    text = std::to_string(number == INT_MAX ? number : number + 1);
    return 1;
}

int CInputBox::StepDown() {
    if (!numeric) return 0;
    const int number = ReadInteger(text.c_str());
    text = std::to_string(number == INT_MIN ? number : number - 1);
    return 1;
}

void CInputBox::ApplyRange() {
    // An empty text stays empty, so the player can delete the last digit before typing a new
    // number; GetNumber meanwhile reads it as 0 and clamps that.
    if (!numeric || text.empty()) return;
    text = std::to_string(GetNumber());
}

void CInputBox::Draw() {
    CGrfx* grfx = container->GetGrfx();
    if (!grfx) return;
    ApplyRange();
    const int font = container->GetFont(fontSizeClass);
    int w = 0, h = 0;
    grfx->GetTextSize(font, &w, &h, text.c_str());
    tagTextureInfo info;
    grfx->GetTextureInfo(font, &info);
    const int cell = info.cellWidth;
    const int x = numeric ? container->ToPixelX(right) - w : container->ToPixelX(left);
    const int y = container->ToPixelY((top + bottom) * 0.5f) - (h >> 1);
    const int active = IsEnabled() && IsFocused();

    if (active && !container->IsDrawOnly()) {
        const int boxWidth = container->ToPixelX(right) - container->ToPixelX(left);
        // Typed text is taken from the page, so that characters after an Enter reach the box
        // that the Enter moved the focus to, and no box takes them twice.
        if (const char* typed = container->GetTypedText()) {
            int used = 0;
            for (const char* p = typed; *p; ++p) {
                // Counted before the tests, so refused characters and the Enter itself are
                // consumed too, while whatever follows the Enter is left for the next reader.
                ++used;
                const int code = static_cast<unsigned char>(*p);
                if (code == 8) {
                    if (!text.empty()) {
                        text.pop_back();
                        container->PlaySound(UISOUND_KEYPRESS);
                        grfx->GetTextSize(font, &w, &h, text.c_str());
                    }
                } else if (code == 13) {
                    break;
                } else if (w + cell < boxWidth && text.size() < static_cast<size_t>(TEXT_MAX) &&
                           (maximumLength < 0 || text.size() < static_cast<size_t>(maximumLength)) && code > 31 &&
                           code < 128 && (!numeric || (code >= '0' && code <= '9'))) {
                    text.push_back(static_cast<char>(code));
                    container->PlaySound(UISOUND_KEYPRESS);
                    // Measured again, so that several characters of one frame stay inside too.
                    grfx->GetTextSize(font, &w, &h, text.c_str());
                }
            }
            container->ConsumeTyped(used);
            if (typed[used - 1] == 13) container->MoveFocus(1);
        }
    }

    if (masked) shown.assign(text.size(), '*');
    else shown = text;
    // The caret is one more '*', added after masking and to shown alone, so the text does not
    // change. It appears while the cosine is negative: at a time of 0.5 it is there, at 1.0 it is
    // not.
    if (active && std::cos(2.0 * M_PI * static_cast<double>(GetTime())) < 0.0) shown.push_back('*');
    if (outlineAlpha > 0 && IsEnabled()) ControlText::DrawOutline(container, font, x, y, outlineAlpha, shown.c_str());
    tagUIColor color = disabledColor;
    if (IsEnabled()) {
        color = IsFocused() ? focusedColor : normalColor;
        if (IsHover() && CanFocus()) color = ControlText::Highlighted(color, container->GetHighlightOffset());
    }
    ControlText::Draw(container, font, x, y, color, shown.c_str());
}
