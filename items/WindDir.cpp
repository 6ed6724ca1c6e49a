/*
 * Draws the wind arrow by turning the wind direction and the camera heading into one of sixteen
 * sheet frames, then blitting it scaled to the screen and tinted by wind strength.
 */
#include "items/WindDir.h"
#include <cmath>
#include "data/ItemProfile.h"
#include "engine/Grfx.h"
#include "engine/Numbers.h"
#include "engine/OrvelWorld.h"
#include "engine/Systems.h"
#include "engine/VectorMath.h"
#include "game/Game.h"
#include "game/Globals.h"

namespace {
float Wrap360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0.0f) d += 360.0f;
    // The remainder of an infinite or NaN angle is NaN, which becomes 0 here.
    return std::isfinite(d) ? d : 0.0f;
}
}  // namespace

int CWindDir::FrameOf(float windDirection, float viewHeading) {
    const float d = Wrap360(windDirection - Wrap360(viewHeading));
    // Each frame covers 22.5 degrees. Wind along the view gives 28 & 15 = 12, and 90 degrees off
    // gives 24 & 15 = 8. An angle that rounds to 16 steps also folds back to 12.
    return (28 - FloatToInt(d * 0.044444445f)) & 15;
}

int CWindDir::DrawHUD() {
    const int sheet = GetFileTexture(ITEM_FILE_OVERLAY);
    if (sheet < 0 || !g_pGrfx || !g_pGame || !g_pRender) return 1;
    int w = 0, h = 0, bits = 0;
    g_pGrfx->GetVideoMode(&w, &h, &bits);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    // The arrow is sized from the width alone and stays square: 64 pixels at 800 wide, 128 at
    // 1600.
    const int a = FloatToInt(64.0f * fw / 800.0f);
    const int left = w - FloatToInt(12.0f * fw / 800.0f) - a;
    const int top = FloatToInt(8.0f * fh / 600.0f);

    float camera[9];
    g_pRender->GetCameraOrientation(camera);
    float pitch = 0.0f, heading = 0.0f;
    VectorToAngles(camera + 6, &pitch, &heading);
    const int k = FrameOf(g_pGame->GetWindDirection(), heading);

    float s = g_pGame->GetWindIntensity();
    // A gust above full strength stays red rather than leaving the colour range.
    if (!std::isfinite(s) || s < 0.0f) s = 0.0f;
    if (s > 1.0f) s = 1.0f;
    const int r = FloatToInt(255.0f * s), g = FloatToInt(128.0f * (1.0f - s)), b = FloatToInt(255.0f * (1.0f - s));
    const float sx = static_cast<float>(64 * (k % 4)), sy = static_cast<float>(64 * (k / 4));
    g_pGrfx->Blit2DMapped(sheet, static_cast<float>(left), static_cast<float>(top), static_cast<float>(a),
                          static_cast<float>(a), sx, sy, sx + 64.0f, sy + 64.0f, 0, 0, 255, 1, r, g, b);
    return 1;
}
