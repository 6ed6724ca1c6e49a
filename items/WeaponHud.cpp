// The weapon's HUD, its aiming zoom and the scope it borrows.
#include <cmath>
#include <cstdio>
#include "agents/Hunter.h"
#include "data/ItemProfile.h"
#include "engine/Grfx.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelWorld.h"
#include "game/AttachmentSet.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "engine/Numbers.h"
#include "game/MathHelpers.h"
#include "game/MediaHelpers.h"
#include "items/HunterHolder.h"
#include "items/Scope.h"
#include "items/Weapon.h"

namespace {
void Blit(int texture, int x, int y, int w, int h, int alpha) {
    g_pGrfx->Blit2D(texture, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h),
                    alpha, 1, 255, 255, 255, 0, nullptr, 0, 0, 0, 0);
}
// Converts a size designed for a screen of the given base into pixels: 32 on a base of 800 becomes
// 64 on a screen 1600 wide.
int Scaled(int screen, float value, float base) { return FloatToInt(static_cast<float>(screen) * value / base); }
}  // namespace

// Draws the crosshair or the scope overlay, then the cartridges, and last moves their fade levels
// on. The early returns skip that last step too, so the levels stand still while the HUD is
// hidden.
int CWeapon::DrawHUD() {
    if (IsLowered() || !owner || !profile || !g_pGrfx) return 1;
    if (CHunterHolder* holder = owner->GetHolder())
        if (!holder->CanUseItems()) return 1;
    int w = 0, h = 0, bits = 0;
    g_pGrfx->GetVideoMode(&w, &h, &bits);
    const int busy = useLatencyTimer != 0.0f || reloading ? 1 : 0;

    if (fpScopeLink < 0 && owner->IsFirstPersonCamera() && aimProgress > 0.0f) {
        const int normal = GetFileTexture(ITEM_FILE_CROSSHAIR_NORMAL);
        int bad = GetFileTexture(ITEM_FILE_CROSSHAIR_BAD);
        if (bad < 0) bad = normal;   // a profile without a bad crosshair shows the normal one
        const int texture = busy ? bad : normal;
        if (texture >= 0) {
            // Both sides come from the width, which keeps the crosshair square. At 1600 x 1200 it
            // is 64 pixels, placed at 768, 568.
            const int size = Scaled(w, 32.0f, 800.0f);
            Blit(texture, (w - size) / 2, (h - size) / 2, size, size, FloatToInt(255.0f * raiseProgress * aimProgress));
        }
    }
    if (fpScopeLink >= 0 && scope) {
        // The overlay stays at 0 through the first half of aiming and then rises to 1; an aim
        // progress of 0.75 gives 0.5.
        const float q = (aimProgress - 0.5f) * 2.0f;
        scope->DrawOverlay(q > 0.0f ? q : 0.0f, busy);
    }

    const int icon = GetFileTexture(ITEM_FILE_ICON_BULLET);
    if (icon >= 0 && capacity > 0) {
        const int iconW = Scaled(w, 16.0f, 800.0f);
        const int iconH = Scaled(h, 64.0f, 640.0f);
        const int left = Scaled(w, 10.0f, 800.0f);
        const int top = h - iconH - Scaled(h, 4.0f, 600.0f);
        // Up to 16 cartridges each get an icon. A larger magazine shows 15 and leaves the rest to
        // the number: 20 loaded of 30 gives 15 icons and "020".
        const int shown = capacity <= 16 ? capacity : 15;
        for (int i = 0; i < shown; ++i)
            if (cartridgeLevels[i] != 0.0f)
                Blit(icon, left + i * iconW, top, iconW, iconH, FloatToInt(raiseProgress * cartridgeLevels[i] * 255.0f));
        if (loaded > shown) {
            char text[16];
            std::snprintf(text, sizeof text, "%03d", loaded);
            const int font = g_pGame && g_pRender ? g_pRender->GetTextureId(g_pGame->GetMediumFont()) : -1;
            int tw = 0, th = 0;
            g_pGrfx->GetTextSizeFS(font, &tw, &th, text);
            const int x = left + iconW * shown + Scaled(w, 4.0f, 800.0f);
            const int y = top + iconH - th;
            const int alpha = FloatToInt(255.0f * raiseProgress);
            // Black copies shifted by one pixel form an outline. The yellow text must come after
            // them or it would be covered.
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    g_pGrfx->DrawTextFS(font, static_cast<float>(x + dx), static_cast<float>(y + dy), 0, 0, 0, alpha, text);
            g_pGrfx->DrawTextFS(font, static_cast<float>(x), static_cast<float>(y), 255, 255, 0, alpha, text);
        }
    }
    // Each level moves to 1 or 0 within a quarter of a second, by 0.2 on a step of 0.05 s, so
    // icons fade as cartridges are loaded or spent. With a capacity of 0 the array is not touched.
    for (int i = 0; i < capacity; ++i) {
        float& level = cartridgeLevels[i];
        if (i < loaded) level = level + frameTime * 4.0f > 1.0f ? 1.0f : level + frameTime * 4.0f;
        else level = level - frameTime * 4.0f < 0.0f ? 0.0f : level - frameTime * 4.0f;
    }
    return 1;
}

// Blends the field of view linearly from 60 degrees to the profile's value: halfway to 40 gives
// 50. A progress of 0 restores 60.
void CWeapon::SetAimZoom(float p) {
    if (!owner || !profile || !owner->IsFirstPersonCamera()) return;
    float fov = profile->Get(ITEM_AIM_FOV);
    // The negated comparison also catches NaN, which a plain test for <= 0 would let through.
    if (!(fov > 0.0f) || !std::isfinite(fov)) fov = 60.0f;   // no AimFOV: no zoom
    if (!std::isfinite(p)) p = 0.0f;
    owner->SetFieldOfView(p * fov + (1.0f - p) * 60.0f);
    owner->SetScopeProgress(p * 0.9f);
}

// Can be called repeatedly: each link is made only while it is still -1, and the two views attach
// independently, so one can follow on a later call.
void CWeapon::AttachScope() {
    if (!owner || !profile) return;
    if (!scope && !scopeSearched) {
        for (int i = 0; i < owner->GetItemCount(); ++i) {
            CItem* item = owner->GetItem(i);
            // The type test is what makes the cast below valid.
            if (item && item != this && item->GetType(1) == ITEM_SCOPE) {
                scope = static_cast<CScope*>(item);
                break;
            }
        }
        // Set even when nothing was found, so the owner's items are searched once and a scope
        // added later is not noticed here.
        scopeSearched = 1;
    }
    if (!scope) return;
    const char* scopeFile = scope->GetProfile() && !scope->GetProfile()->files[ITEM_FILE_MODEL].empty()
                                ? scope->GetProfile()->files[ITEM_FILE_MODEL].c_str()
                                : nullptr;
    const char* support = GetFileName(ITEM_FILE_SCOPE_SUPPORT);
    // The scope hangs on the weapon model, so that model must be linked to the hands first.
    if (fpScopeLink < 0 && fpModelLink >= 0) {
        if (COrvelModelInstance* fp = GetFirstPersonModel()) {
            int node = -1;
            if (scopeFile && fp->GetNodePosition("@scope", nullptr, &node)) {
                fpScopeLink = AttachChildModel(fp, scopeFile, node, 0x20, new CAttachmentSet(0));
                // The support is tried only right after the scope is attached, at the same node.
                if (fpScopeSupportLink < 0 && support)
                    fpScopeSupportLink = AttachChildModel(fp, support, node, 0x20, new CAttachmentSet(0));
            }
        }
    }
    if (tpScopeLink < 0) {
        if (COrvelModelInstance* tp = GetThirdPersonModel()) {
            int node = -1;
            if (scopeFile && tp->GetNodePosition("@scope", nullptr, &node)) {
                tpScopeLink = AttachChildModel(tp, scopeFile, node, 0x20, new CAttachmentSet(0));
                if (tpScopeSupportLink < 0 && support)
                    tpScopeSupportLink = AttachChildModel(tp, support, node, 0x20, new CAttachmentSet(0));
            }
        }
    }
}

// The scope parts go first because they are children of the weapon models; once those links are
// cleared, the models can no longer be reached. The borrowed scope pointer stays, so AttachScope
// can link it again without a search.
void CWeapon::DetachScope() {
    COrvelModelInstance* fp = GetFirstPersonModel();
    DetachLink(fp, &fpScopeLink);
    DetachLink(fp, &fpScopeSupportLink);
    COrvelModelInstance* tp = GetThirdPersonModel();
    DetachLink(tp, &tpScopeLink);
    DetachLink(tp, &tpScopeSupportLink);
    DetachLink(owner ? owner->GetHandsInstance() : nullptr, &fpModelLink);
    DetachLink(owner ? owner->GetModelInstance() : nullptr, &tpModelLink);
}
