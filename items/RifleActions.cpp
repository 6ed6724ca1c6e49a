// What the rifle family and the shotgun share: the loading loop, the action poses, the hit
// with its water splash and the shot animation frame.
#include "agents/Hunter.h"
#include "data/ItemProfile.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelRaycaster.h"
#include "game/AttachmentSet.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "engine/Numbers.h"
#include "game/MathHelpers.h"
#include "game/MediaHelpers.h"
#include "items/Weapon.h"

// Takes the reload frame before (p) and after (f) the base class step. Returns 0 when the reload
// was sent back to the loop's start, where f no longer holds and the caller must stop; otherwise
// 1. With 3 of 5 loaded, start 20, unlink 40 and end 50, frame 40 makes it 4 and frame 50 goes
// back to 20; the next pass makes it 5 and runs on.
int CWeapon::RunCartridgeLoop(float p, float f) {
    if (!profile || !owner) return 1;
    COrvelModelInstance* hands = owner->GetHandsInstance();
    const float link = profile->Get(ITEM_BULLET_LINK_FRAME), unlink = profile->Get(ITEM_BULLET_UNLINK_FRAME);
    const float start = profile->Get(ITEM_BULLET_START_FRAME), end = profile->Get(ITEM_BULLET_END_FRAME);
    if (magazineLink < 0 && link <= f && f < unlink) {
        const int held = AttachAtNode(hands, "clip", GetFileName(ITEM_FILE_MODEL_BULLET), 32);
        if (held >= 0) magazineLink = held;
    }
    if (Crossed(p, unlink, f)) {
        DetachLink(hands, &magazineLink);
        if (loaded < capacity) ++loaded;
        loopPassLoaded = 1;
        PlaySound(ITEM_FILE_SOUND_BULLET_IN);
    }
    if (Crossed(p, start, f)) {
        // Timer and frame are saved as a pair, so that the rewind returns both to the same moment.
        loopStartReloadTimer = reloadTimer;
        loopStartFrame = reloadFrame;
        loopPassLoaded = 0;
    }
    // A pass that loaded nothing (its load frame lies outside the loop) is not repeated: the
    // animation runs on and the end of the reload fills the magazine.
    if (Crossed(p, end, f) && loaded < capacity && loopPassLoaded) {
        reloadFrame = loopStartFrame;
        reloadTimer = loopStartReloadTimer;
        // Cleared here as well, since the rewind lands on the saved frame and may not cross the
        // start frame again.
        loopPassLoaded = 0;
        return 0;
    }
    return 1;
}

// Opens, holds open, then closes. With open 10 to 20 and close 40 to 50, x = 15 gives half open,
// 30 fully open and 45 half closed. Each division is reached only with x strictly inside its
// window, so the divisor is above 0.
void CWeapon::PoseAction(COrvelModelInstance* model, float x, float openStart, float openEnd, float closeStart,
                         float closeEnd, const char* openName, const char* closeName) {
    if (!model) return;
    if (x <= openStart) PoseModel(model, openName, 0.0f);
    else if (x >= closeEnd) PoseModel(model, closeName, 1.0f);
    else if (x < openEnd) PoseModel(model, openName, (x - openStart) / (openEnd - openStart));
    else if (x > closeStart) PoseModel(model, closeName, (x - closeStart) / (closeEnd - closeStart));
    else PoseModel(model, openName, 1.0f);
}

int CWeapon::ProcessHitWithSplash(COrvelRaycaster* query, const float segmentStart[3], float distance) {
    // The class name is needed: the overrides forward to this function, and a virtual call would
    // come back here without end.
    const int result = CWeapon::ProcessHit(query, segmentStart, distance);
    if (!query) return result;
    float point[3];
    VectorCopy(point, query->GetHitPosition());
    // For a hit on the level model the height is replaced by one unit under the terrain at that x
    // and z, so the segment given to the splash ends below the ground surface.
    if (g_pGame && query->GetHitObjectId() >= 0 && query->GetHitObjectId() == g_pGame->GetLevelModel())
        point[1] = g_pGame->GetTerrainHeight(point[0], point[2], 0) - 1.0f;
    CreateWaterSplash(point, segmentStart);
    return result;
}

// Turns the shot's remaining time into an animation frame. With latency 0.5 and shotTimer 0.2 the
// phase is 0.6, which on a last frame of 20 gives g = 12. Returns 0, leaving g alone, when no shot
// is running.
int CWeapon::ShotFrame(float* lastFrame, float* g) {
    if (shotTimer == 0.0f || !profile || !owner) return 0;
    const float latency = profile->Get(ITEM_USE_LATENCY);
    const float phase = latency > 0.0f ? (latency - shotTimer) / latency : 1.0f;
    COrvelResource* animation = fpAnims[ITEM_ANIM_SHOOT] ? fpAnims[ITEM_ANIM_SHOOT] : tpAnims[ITEM_TPANIM_SHOOT];
    *g = phase * LastFrameOf(animation);
    // A frame lower than the last one means a new shot has begun; -1 lets its event frames be
    // crossed again, frame 0 included.
    if (*lastFrame > *g) *lastFrame = -1.0f;
    PlayAt(owner->GetHandsSkeleton(), fpMaps[ITEM_ANIM_SHOOT], fpAnims[ITEM_ANIM_SHOOT], phase, 1.0f, "SHOOT");
    return 1;
}
