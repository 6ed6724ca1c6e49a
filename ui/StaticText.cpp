/*
 * Breaks a text into lines when it is set and paints the stored lines on each draw. SetText
 * measures with the font and the pixel width of the rectangle, so Create stores both before it
 * calls SetText. Draw measures the finished block once more, to centre it.
 */
#include "ui/StaticText.h"
#include "engine/Grfx.h"
#include "ui/ControlManager.h"
#include "ui/ControlText.h"

int CStaticText::Create(const char* newName, float newLeft, float newTop, float newRight, float newBottom,
                        const char* newText, const tagUIColor& newColor, int sizeClass, int outline) {
    if (!CControl::Create(newName, newLeft, newTop, newRight, newBottom)) return 0;
    CopyColor(color, newColor);
    fontSizeClass = sizeClass;
    outlineAlpha = ControlText::ClampAlpha(outline);
    SetText(newText);
    return 1;
}

void CStaticText::SetText(const char* newText) {
    const char* source = newText ? newText : "";
    // The same text returns early and keeps its wrapping; lines are measured again when the text
    // differs.
    if (text == source) return;
    text = source;
    wrapped.clear();
    CGrfx* grfx = container->GetGrfx();
    const int font = container->GetFont(fontSizeClass);
    const int available = container->ToPixelX(right) - container->ToPixelX(left) + 1;
    if (text.empty()) return;
    int lineWidth = 0;
    std::string word;
    size_t at = 0;
    const size_t end = text.size();
    for (;;) {
        size_t stop = at;
        while (stop < end && text[stop] != ' ' && text[stop] != '\n' && text[stop] != '\r') ++stop;
        word.assign(text, at, stop - at);
        // The blank is measured with its word. With 100 pixels available and 60 used, a word of 41
        // including its blank moves to the next line.
        word.push_back(' ');
        int w = 0, h = 0;
        if (grfx) grfx->GetTextSize(font, &w, &h, word.c_str());
        // A line breaks between words only. A word wider than the whole width stands on a
        // line of its own and overflows it; it is not preceded by an empty line.
        if (lineWidth > 0 && lineWidth + w > available) {
            wrapped.push_back('\n');
            // A word made of the blank alone, from two blanks in a row, has no such position: the
            // line breaks and the blank is dropped.
            const size_t first = word.find_first_not_of(' ');
            if (first != std::string::npos) wrapped.append(word, first, std::string::npos);
            lineWidth = w;
        } else {
            wrapped += word;
            lineWidth += w;
        }
        // A '\r' merely ends a word, so "\r\n" gives one break, not two.
        if (stop < end && text[stop] == '\n') {
            wrapped.push_back('\n');
            lineWidth = 0;
        }
        if (stop >= end) break;
        at = stop + 1;
        if (at >= end) break;
    }
}

void CStaticText::Draw() {
    CGrfx* grfx = container->GetGrfx();
    if (!grfx || wrapped.empty()) return;
    const int font = container->GetFont(fontSizeClass);
    int x = container->ToPixelX(left), y = container->ToPixelY(top);
    int w = 0, h = 0;
    grfx->GetTextSize(font, &w, &h, wrapped.c_str());
    // The sum of both edges is twice the middle: at pixel 300, a text 20 high starts at (300 - 20)
    // >> 1 = 140.
    if (centredVertically) y = (container->ToPixelY(top + bottom) - h) >> 1;
    if (centredHorizontally) x = (container->ToPixelX(left + right) - w) >> 1;
    if (outlineAlpha > 0) ControlText::DrawOutline(container, font, x, y, outlineAlpha, wrapped.c_str());
    ControlText::Draw(container, font, x, y, color, wrapped.c_str());
}
