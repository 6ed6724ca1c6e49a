/*
 * Formats the bound integer anew at each draw, so a changed variable shows without any call to the
 * control. An unbound control draws nothing.
 */
#include "ui/NumberText.h"
#include <string>
#include "engine/Grfx.h"
#include "ui/ControlManager.h"
#include "ui/ControlText.h"

int CNumberText::Create(const char* newName, float newLeft, float newTop, float newRight, float newBottom,
                        const int* newValue, const tagUIColor& newColor, int sizeClass, int outline) {
    if (!CControl::Create(newName, newLeft, newTop, newRight, newBottom)) return 0;
    bound = newValue;
    CopyColor(color, newColor);
    fontSizeClass = sizeClass;
    outlineAlpha = ControlText::ClampAlpha(outline);
    return 1;
}

void CNumberText::Draw() {
    CGrfx* grfx = container->GetGrfx();
    if (!grfx || !bound) return;
    const std::string number = std::to_string(*bound);
    const int font = container->GetFont(fontSizeClass);
    int w = 0, h = 0;
    grfx->GetTextSize(font, &w, &h, number.c_str());
    // The measured width is taken off the right edge, so more digits extend the text to the left.
    // The outline goes first, leaving the digits on top.
    const int x = container->ToPixelX(right) - w;
    const int y = container->ToPixelY((top + bottom) * 0.5f) - (h >> 1);
    if (outlineAlpha > 0) ControlText::DrawOutline(container, font, x, y, outlineAlpha, number.c_str());
    ControlText::Draw(container, font, x, y, color, number.c_str());
}
