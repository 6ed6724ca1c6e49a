/*
 * Stateless helpers that adjust text colours and pass text on to the drawing engine obtained from
 * the container; without an engine nothing is drawn.
 */
#include "ui/ControlText.h"
#include <algorithm>
#include "engine/Grfx.h"
#include "ui/ControlManager.h"

namespace ControlText {

int ClampAlpha(int alpha) { return std::clamp(alpha, 0, 255); }

tagUIColor Highlighted(const tagUIColor& color, const unsigned char* offset) {
    tagUIColor out = color;
    // The sum is taken as int, so 250 + 20 gives 270 and is held at 255 instead of wrapping to 14
    // in the byte.
    out.r = static_cast<unsigned char>(std::min(255, color.r + offset[0]));
    out.g = static_cast<unsigned char>(std::min(255, color.g + offset[1]));
    out.b = static_cast<unsigned char>(std::min(255, color.b + offset[2]));
    return out;
}

void DrawOutline(CControlManager* container, int font, int x, int y, int alpha, const char* text) {
    CGrfx* grfx = container->GetGrfx();
    // Alpha is passed on unclamped above 255, so ClampAlpha has to come first where a value can
    // leave the range.
    if (!grfx || alpha <= 0) return;
    grfx->DrawTextOutline(font, static_cast<float>(x), static_cast<float>(y), 0, 0, 0, alpha, text);
}

void Draw(CControlManager* container, int font, int x, int y, const tagUIColor& color, const char* text) {
    if (CGrfx* grfx = container->GetGrfx())
        grfx->DrawTextA(font, static_cast<float>(x), static_cast<float>(y), color.r, color.g, color.b, color.a, text);
}

}  // namespace ControlText
