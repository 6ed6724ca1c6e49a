/*
 * Gives a weapon its zoomed view and draws what is seen through the scope. SetZoom blends the
 * field of view by the aim progress, while DrawOverlay fades in the mask, the range text and the
 * crosshair by its own progress. The range is measured now and then and kept in the item, so the
 * frames between draw the last value. Both work only with an owner in first-person camera, and
 * both treat a progress that is not finite as 0.
 */
#include "items/Scope.h"
#include <cmath>
#include <cstdio>
#include "agents/Hunter.h"
#include "data/ItemProfile.h"
#include "engine/Grfx.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelRaycaster.h"
#include "engine/OrvelWorld.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "engine/Numbers.h"
#include "game/MathHelpers.h"
#include "game/MediaHelpers.h"

void CScope::SetZoom(float p) {
    if (!owner || !profile || !owner->IsFirstPersonCamera()) return;
    const float minZoom = profile->Get(ITEM_MIN_ZOOM);
    // The owner's zoom level runs through the profile's range: from 3 to 9, level 0.5 gives 6.
    float zoom = minZoom + owner->GetZoomLevel() * (profile->Get(ITEM_MAX_ZOOM) - minZoom);
    // A magnification that is not above 0 (an absent zoom range) shows the plain view.
    if (!(zoom > 0.0f) || !std::isfinite(zoom)) zoom = 1.0f;
    if (!std::isfinite(p)) p = 0.0f;
    // Progress 0 gives a field of view of 60 and progress 1 gives 90 / zoom. At zoom 4 that end is
    // 22.5, and halfway there it is 41.25.
    owner->SetFieldOfView((1.0f - p) * 60.0f + p * (90.0f / zoom));
    owner->SetScopeProgress(p);
}

void CScope::FormatRange(float metres, char out[16]) {
    // Rounds down, so 87.9 reads "087m". Infinite and NaN ranges show the dashes as well.
    if (metres != 0.0f && std::isfinite(metres)) std::snprintf(out, 16, "%03dm", FloatFloorToInt(metres));
    else std::snprintf(out, 16, "----");
}

void CScope::DrawOverlay(float q, int busy) {
    if (!owner || !profile || !g_pGrfx || !owner->IsFirstPersonCamera()) return;
    if (!std::isfinite(q)) q = 0.0f;
    int w = 0, h = 0, bits = 0;
    g_pGrfx->GetVideoMode(&w, &h, &bits);
    if (q != 0.0f) {
        // Mask and text stay invisible for the first half of the progress and fade in over the
        // second: 0.75 gives half strength.
        const float a = q <= 0.5f ? 0.0f : (q - 0.5f) * 2.0f;
        const int alpha = FloatToInt(a * 255.0f);
        const int overlay = GetFileTexture(ITEM_FILE_OVERLAY);
        if (overlay >= 0) {
            // The overlay picture is a square of the screen's height, with a plain bar on each
            // side. At 1280 by 720 side is 280, the picture spans 280 to 1000 and the right bar
            // begins at 1000.
            const int side = (w - h) / 2;
            g_pGrfx->Blit2D(-1, 0.0f, 0.0f, static_cast<float>(side), static_cast<float>(h), alpha, 0, 0, 0, 0, 0,
                            nullptr, 0, 0, 0, 0);
            g_pGrfx->Blit2D(overlay, static_cast<float>(side), 0.0f, static_cast<float>(h), static_cast<float>(h), alpha, 1,
                            255, 255, 255, 0, nullptr, 0, 0, 0, 0);
            g_pGrfx->Blit2D(-1, static_cast<float>(w - side), 0.0f, static_cast<float>(side), static_cast<float>(h), alpha,
                            0, 0, 0, 0, 0, nullptr, 0, 0, 0, 0);
        }
        if (profile->IsSet(ITEM_SHOW_DIST)) {
            // At most one trace each half second; the text is still drawn every frame.
            if (time > nextRangeTime && g_pRender && g_pGame) {
                nextRangeTime = time + 0.5f;
                COrvelRaycaster* ray = g_pRender->GetRaycaster();
                if (ray) {
                    ray->SetMode(1);
                    ray->SetFlag(1);
                    // Keeps the ray from measuring the distance to the hunter's own hands or body.
                    if (COrvelModelInstance* hands = owner->GetHandsInstance())
                        ray->Exclude(hands->GetModelHandle(),
                                     owner->GetModelInstance() ? owner->GetModelInstance()->GetModelHandle() : -1);
                    // A hit distance of 1200 becomes 120 metres; a miss stores 0, which is shown
                    // as dashes.
                    range = ray->Trace(owner->GetViewPosition(), owner->GetViewDirection(), g_pGame->GetViewDistance())
                                ? ray->GetHitDistance() * 0.1f
                                : 0.0f;
                }
            }
            char text[16];
            FormatRange(range, text);
            const int font = g_pGame && g_pRender ? g_pRender->GetTextureId(g_pGame->GetMediumFont()) : -1;
            int tw = 0, th = 0;
            g_pGrfx->GetTextSizeFS(font, &tw, &th, text);
            g_pGrfx->DrawTextFS(font, static_cast<float>((w - tw) / 2), 8.0f, 255, 0, 0, alpha, text);
        }
    }
    const int normal = GetFileTexture(ITEM_FILE_CROSSHAIR_NORMAL);
    int bad = GetFileTexture(ITEM_FILE_CROSSHAIR_BAD);
    // Without a bad crosshair picture the normal one serves for both states.
    if (bad < 0) bad = normal;
    const int crosshair = busy ? bad : normal;
    if (crosshair >= 0) {
        // The size follows the screen width, 32 at 800 and 64 at 1600. Unlike the mask, the
        // crosshair fades in from the very start of the progress.
        const int s = FloatToInt(static_cast<float>(w) * 32.0f / 800.0f);
        g_pGrfx->Blit2D(crosshair, static_cast<float>((w - s) / 2), static_cast<float>((h - s) / 2), static_cast<float>(s),
                        static_cast<float>(s), FloatToInt(255.0f * q), 1, 255, 255, 255, 0, nullptr, 0, 0, 0, 0);
    }
}
