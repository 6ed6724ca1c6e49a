/*
 * Drives binoculars held by a hunter: raising, zooming, the drift of the view after a zoom and the
 * picture drawn over the screen. Use merely flips the zoom; Update then moves zoomProgress between
 * 0 and 1, and the field of view, hand pose and transparency follow it. DrawHUD reads the same
 * progress to fade in the overlay, and it also measures the distance and names the animal in view.
 * Raising and lowering move only while the zoom is fully off.
 */
#include "items/Binocs.h"
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "data/AnimalProfile.h"
#include "data/HunterRecord.h"
#include "data/ItemProfile.h"
#include "engine/Grfx.h"
#include "engine/Log.h"
#include "engine/Memory.h"
#include "engine/Numbers.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelRaycaster.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelWorld.h"
#include "engine/Random.h"
#include "game/AttachmentSet.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MediaHelpers.h"
#include "items/HunterHolder.h"

COrvelModelInstance* CBinocs::GetBinocularModel() const {
    COrvelModelInstance* hands = owner ? owner->GetHandsInstance() : nullptr;
    return hands && handLink >= 0 ? hands->GetChild(handLink) : nullptr;
}

int CBinocs::Use(int held) {
    // A held button is refused, or the zoom would flip again on each call.
    if (held || !IsRaised()) return 0;
    // Changed first, because StartLookDrift does nothing while zoomed is set.
    zoomed = zoomed ? 0 : 1;
    if (!zoomed) StartLookDrift();
    else if (owner) owner->SetFirstPersonCamera();
    return 1;
}

void CBinocs::SetInfoText(const char* text) {
    std::snprintf(infoText, sizeof infoText, "%s", text ? text : "");
    infoDuration = INFO_TEXT_TIME;
    infoStart = time;
}

void CBinocs::FormatIdentification(char out[INFO_TEXT_SIZE], const char* species, int gender, int weight,
                                   int withWeight) {
    if (!species) species = "";
    if (!withWeight) {
        std::snprintf(out, INFO_TEXT_SIZE, "%s", species);
        return;
    }
    // The gender word is lowered in a copy: the table of names stays as it is.
    char word[16];
    // A gender outside the table gives an empty word instead of a read past its end.
    std::snprintf(word, sizeof word, "%s", gender >= 0 && gender < GENDER_COUNT ? ANIMAL_GENDER_NAMES[gender] : "");
    for (char* c = word; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    std::snprintf(out, INFO_TEXT_SIZE, "%d pounds %s %s", weight, word, species);
}

void CBinocs::UpdateZoom() {
    if (!profile) return;
    if (zoomed && zoomProgress != 1.0f) {
        const float in = profile->Get(ITEM_SCOPE_IN_TIME);
        // The step is the share of the zoom time that this frame takes: 0.1 of 0.5 seconds adds
        // 0.2. A time of 0 jumps to the end.
        zoomProgress = in > 0.0f ? zoomProgress + frameTime / in : 1.0f;
        // The negated comparison also turns a NaN into 1.
        if (!(zoomProgress < 1.0f)) zoomProgress = 1.0f;
    } else if (!zoomed && zoomProgress != 0.0f) {
        const float out = profile->Get(ITEM_SCOPE_OUT_TIME);
        zoomProgress = out > 0.0f ? zoomProgress - frameTime / out : 0.0f;
        if (!(zoomProgress > 0.0f)) zoomProgress = 0.0f;
    }
}

void CBinocs::StartLookDrift() {
    if (zoomed || raiseProgress < 1.0f) return;
    for (float& d : drift) {
        const float v = static_cast<float>(OrvelRand()) / static_cast<float>(ORVEL_RAND_MAX);
        // Gives a drift between 0.5 and 1 in either direction, so it is never too small to notice:
        // 0.2 becomes -0.7, and 0.8 stays 0.8.
        d = v < 0.5f ? -(v + 0.5f) : v;
    }
}

// Works the drift off at a speed set by the zoom-out time and turns the owner by the same step.
// With 0.5 seconds and a frame of 0.1, a drift of -0.7 goes to -0.5 and the view turns by -0.2.
void CBinocs::UpdateLookDrift() {
    if (zoomed || raiseProgress == 0.0f || !owner || !profile) return;
    const float out = profile->Get(ITEM_SCOPE_OUT_TIME);
    for (int axis = 0; axis < 2; ++axis) {
        float& d = drift[axis];
        if (d == 0.0f) continue;
        // No zoom-out time turns the whole drift at once.
        float step = out > 0.0f ? frameTime / out : std::fabs(d);
        if (!std::isfinite(step)) step = std::fabs(d);
        float turn;
        if (d < 0.0f) {
            d += step;
            if (d > 0.0f) d = 0.0f;
            turn = -step;
        } else {
            d -= step;
            if (d < 0.0f) d = 0.0f;
            turn = step;
        }
        if (axis == 0) owner->SetPitchDelta(turn);
        else owner->SetYawDelta(turn);
    }
}

int CBinocs::Update() {
    if (!owner || !profile) return 1;
    COrvelModelInstance* hands = owner->GetHandsInstance();
    if (IsLowered()) {
        UnlinkHandModel(hands);
        return 1;
    }
    LinkHandModel(hands, ITEM_FILE_MODEL);
    // Waits for the zoom to run back to 0, so the binoculars are not lowered in the middle of a
    // zoom.
    if (zoomProgress == 0.0f) UpdateRaise();
    // The drift starts when the zoom goes off, not on every frame it stays off.
    if (!IsRaised() && zoomed) {
        zoomed = 0;
        StartLookDrift();
    }
    COrvelSkeleton* skeleton = owner->GetHandsSkeleton();
    if (raiseProgress != 0.0f && raiseDirection != 0.0f && skeleton && anims[ITEM_ANIM_SCOPE])
        if (!skeleton->PlayAnimation(maps[ITEM_ANIM_SCOPE], anims[ITEM_ANIM_SCOPE], 0.0f, 0.0f, 0.0f, 1.0f) && g_pLog)
            g_pLog->Error("APPLYING ANIMATION BONES ERROR! (ITEM = %s, ACTION = ANIM_SCOPE)", profile->name.c_str());
    // For a profile with this flag, moving ends the zoom in the same way as switching it off by
    // hand.
    if (profile->IsSet(ITEM_NO_SCOPE_WHEN_MOVING) && owner->IsMoving() && zoomed) {
        zoomed = 0;
        StartLookDrift();
    }
    if (owner->IsFirstPersonCamera()) {
        const float minZoom = profile->Get(ITEM_MIN_ZOOM);
        // The zoom level picks a point between the limits: 4 and 10 with a level of 0.5 give 7.
        float zoom = minZoom + owner->GetZoomLevel() * (profile->Get(ITEM_MAX_ZOOM) - minZoom);
        // A magnification that is not above 0 (an absent zoom range) shows the plain view.
        if (!(zoom > 0.0f) || !std::isfinite(zoom)) zoom = 1.0f;
        CHunterHolder* holder = owner->GetHolder();
        // Blends from 60 without zoom to 90 divided by the magnification: at a magnification of
        // 10, full zoom gives 9 and half way gives 34.5. While the holder forbids items, the field
        // of view is left alone.
        if (!holder || holder->CanUseItems())
            owner->SetFieldOfView((1.0f - zoomProgress) * 60.0f + zoomProgress * 90.0f / zoom);
        owner->SetScopeProgress(zoomProgress);
    }
    UpdateLookDrift();
    if (skeleton) {
        COrvelModelInstance* binoculars = GetBinocularModel();
        if (raiseProgress != 0.0f && anims[ITEM_ANIM_CHANGE_ITEM]) PoseHands(ITEM_ANIM_CHANGE_ITEM, raiseProgress, "CHANGE_ITEM");
        float alpha = 1.0f;
        // UpdateZoom runs in both branches, since at progress 0 it is what starts the zoom. Here
        // it comes before the pose, so the hands match the new value.
        if (zoomProgress != 0.0f && anims[ITEM_ANIM_SCOPE]) {
            UpdateZoom();
            PoseHands(ITEM_ANIM_SCOPE, zoomProgress, "SCOPE");
            // The hands stay opaque until half way and then fade, to 0.5 at a progress of 0.75 and
            // to 0 at full zoom. DrawHUD fades the overlay in over the same stretch.
            if (zoomProgress >= 0.5f) alpha = 1.0f - (zoomProgress - 0.5f) * 2.0f;
        } else {
            UpdateZoom();
        }
        if (hands) hands->SetAlpha(alpha);
        if (binoculars) binoculars->SetAlpha(alpha);
    }
    return 1;
}

int CBinocs::DrawHUD() {
    if (!owner || !profile || !g_pGrfx || !owner->IsFirstPersonCamera()) return 1;
    CHunterHolder* holder = owner->GetHolder();
    if (IsLowered() || (holder && !holder->CanUseItems())) {
        // Drops a running text, so it does not come back when the binoculars are raised again.
        infoDuration = 0.0f;
        return 1;
    }
    if (zoomProgress == 0.0f) return 1;
    int w = 0, h = 0, bits = 0;
    g_pGrfx->GetVideoMode(&w, &h, &bits);
    const float a = zoomProgress < 0.5f ? 0.0f : (zoomProgress - 0.5f) * 2.0f;
    const int alpha = FloatToInt(a * 255.0f);
    const int overlay = GetFileTexture(ITEM_FILE_OVERLAY);
    if (overlay >= 0) {
        if (!profile->IsSet(ITEM_SCOPE_LIKE_OVERLAY)) {
            g_pGrfx->Blit2D(overlay, 0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), alpha, 1, 255, 255, 255, 0,
                            nullptr, 0, 0, 0, 0);
        } else {
            // This overlay stays square at the height of the screen, and bars fill the sides: 1920
            // by 1080 gives bars of 420 and a picture from 420 to 1500.
            const int side = (w - h) / 2;
            g_pGrfx->Blit2D(-1, 0.0f, 0.0f, static_cast<float>(side), static_cast<float>(h), alpha, 0, 0, 0, 0, 0, nullptr, 0,
                            0, 0, 0);
            g_pGrfx->Blit2D(overlay, static_cast<float>(side), 0.0f, static_cast<float>(h), static_cast<float>(h), alpha, 1,
                            255, 255, 255, 0, nullptr, 0, 0, 0, 0);
            g_pGrfx->Blit2D(-1, static_cast<float>(w - side), 0.0f, static_cast<float>(side), static_cast<float>(h), alpha, 0,
                            0, 0, 0, 0, nullptr, 0, 0, 0, 0);
        }
    }
    float y = 8.0f;
    const int font = g_pGame && g_pRender ? g_pRender->GetTextureId(g_pGame->GetMediumFont()) : -1;
    if (profile->IsSet(ITEM_SHOW_DIST)) {
        // Traces about twice a second at most; in between, the last range stays on the screen.
        if (time > nextRangeTime && g_pRender && g_pGame) {
            nextRangeTime = time + 0.5f;
            COrvelRaycaster* ray = g_pRender->GetRaycaster();
            if (ray) {
                ray->SetMode(1);
                ray->SetFlag(1);
                // The ray starts at the hunter's own view, so the hands and the hunter's model are
                // left out, or they could be hit first.
                if (COrvelModelInstance* hands = owner->GetHandsInstance())
                    ray->Exclude(hands->GetModelHandle(),
                                 owner->GetModelInstance() ? owner->GetModelInstance()->GetModelHandle() : -1);
                const int hit = ray->Trace(owner->GetViewPosition(), owner->GetViewDirection(), g_pGame->GetViewDistance());
                // A tenth of the hit distance is shown as metres: 1234 gives 123.4 and prints
                // 123m. No hit stores 0, which prints as dashes.
                range = hit ? ray->GetHitDistance() * 0.1f : 0.0f;
                if (hit && profile->IsSet(ITEM_SHOW_HINTS)) {
                    const int object = ray->GetHitObjectId();
                    for (CAgent* agent = g_pGame->GetFirstAgent(); agent; agent = g_pGame->GetNextAgent()) {
                        if (agent->GetType(1) != AGENT_ANIMAL || object < 0 || agent->GetModelHandle() != object) continue;
                        auto* animal = static_cast<CAnimal*>(agent);
                        CAnimalProfile* species = animal->GetProfile();
                        const int gender = animal->GetGender();
                        if (!species || gender < 0 || gender >= GENDER_COUNT || species->trophyFiles[gender].empty()) continue;
                        const CHunterRecord* record = owner->GetPlayerRecord();
                        const float presence = record ? record->abilities[ABILITY_PRESENCE] : 0.0f;
                        char text[INFO_TEXT_SIZE];
                        // Below a presence of 0.5 just the species is named; from 0.5 on an
                        // estimated weight is added, and presence goes into that estimate.
                        const int withWeight = presence < 0.5f ? 0 : 1;
                        FormatIdentification(text, agent->GetTypeName(), gender,
                                             withWeight ? animal->EstimateWeight(presence) : 0, withWeight);
                        SetInfoText(text);
                        break;
                    }
                }
            }
        }
        char text[16];
        if (range != 0.0f && std::isfinite(range)) std::snprintf(text, sizeof text, "%03dm", FloatFloorToInt(range));
        else std::snprintf(text, sizeof text, "----");
        int tw = 0, th = 0;
        g_pGrfx->GetTextSizeFS(font, &tw, &th, text);
        g_pGrfx->DrawTextFS(font, static_cast<float>((w - tw) / 2), y, 255, 0, 0, alpha, text);
        // Moves the next text down, so the identification does not cover the distance.
        y += static_cast<float>(th + 8);
    }
    infoFade = 0.0f;
    if (infoDuration != 0.0f && infoStart + infoDuration > time) {
        // The fourth power below keeps the text strong and lets it drop late: 0.94 half way
        // through its time, 0.34 at nine tenths. The test for a duration of 0 keeps this division
        // valid.
        const float t = (time - infoStart) / infoDuration;
        infoFade = 1.0f - t * t * t * t;
        infoFade = infoFade < 0.0f ? 0.0f : infoFade > 1.0f ? 1.0f : infoFade;
    }
    if (infoFade != 0.0f) {
        int tw = 0, th = 0;
        g_pGrfx->GetTextSize(font, &tw, &th, infoText);
        const float x = static_cast<float>((w - tw) / 2);
        const int textAlpha = FloatToInt(infoFade * 255.0f);
        // Nine black copies, shifted by up to one pixel, form an outline; the yellow text comes
        // last to lie on top.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                g_pGrfx->DrawTextA(font, x + static_cast<float>(dx), y + static_cast<float>(dy), 0, 0, 0, textAlpha, infoText);
        g_pGrfx->DrawTextA(font, x, y, 255, 255, 0, textAlpha, infoText);
    }
    const int crosshair = GetFileTexture(ITEM_FILE_CROSSHAIR_NORMAL);
    if (crosshair >= 0) {
        // Grows with the width of the screen: 32 at 800, 64 at 1600.
        const int s = FloatToInt(static_cast<float>(w) * 32.0f / 800.0f);
        // The crosshair fades with the whole zoom, so unlike the overlay it begins to show before
        // half way.
        g_pGrfx->Blit2D(crosshair, static_cast<float>((w - s) / 2), static_cast<float>((h - s) / 2), static_cast<float>(s),
                        static_cast<float>(s), FloatToInt(255.0f * raiseProgress * zoomProgress), 1, 255, 255, 255, 0,
                        nullptr, 0, 0, 0, 0);
    }
    return 1;
}
