/*
 * Poses the weapon's action from the shot and the reload. The shot drives the "shoot" pose to its
 * end, Update holds it there while nothing is loaded, and the reload takes over with "open" and
 * "close" around the cartridge loop.
 */
#include "items/SingleShotRifle.h"
#include "agents/Hunter.h"
#include "data/ItemProfile.h"
#include "engine/OrvelModelInstance.h"

int CSingleShotRifle::Update() {
    // Set before the base class update, so a pose applied there in the same frame has the last
    // word.
    if (loaded == 0 && owner && owner->GetHandsInstance())
        if (COrvelModelInstance* model = GetModelByCamera()) PoseModel(model, "shoot", 1.0f);   // the action stays open
    return CWeapon::Update();
}

void CSingleShotRifle::AnimateReload() {
    if (reloadTimer == 0.0f || !fpAnims[ITEM_ANIM_RELOAD] || !profile || !owner) return;
    const float p = reloadFrame;
    CWeapon::AnimateReload();
    const float f = reloadFrame;
    // The frame is stale after a rewind, so the action is posed again on the next call.
    if (!RunCartridgeLoop(p, f)) return;
    if (owner->GetHandsInstance())
        PoseAction(GetFirstPersonModel(), f, profile->Get(ITEM_RELOAD_OPEN_START_FRAME),
                   profile->Get(ITEM_RELOAD_OPEN_END_FRAME), profile->Get(ITEM_RELOAD_CLOSE_START_FRAME),
                   profile->Get(ITEM_RELOAD_CLOSE_END_FRAME), "open", "close");
}

void CSingleShotRifle::AnimateShoot() {
    float g = 0.0f;
    if (!ShotFrame(&ownLastShootFrame, &g)) return;
    const float q = ownLastShootFrame;
    if (Crossed(q, profile->Get(ITEM_SHELL_EJECT_FRAME), g)) casingPending = 1;
    const float first = profile->Get(ITEM_SHOOT_FIRST_FRAME), last = profile->Get(ITEM_SHOOT_LAST_FRAME);
    // Holds 1 past the window, which leaves the action at the end of its travel.
    const float t = g <= first ? 0.0f : g < last ? (g - first) / (last - first) : 1.0f;
    // Squaring makes the movement start slowly and gain speed: halfway through the window the pose
    // is only at 0.25.
    if (COrvelModelInstance* model = GetModelByCamera()) PoseModel(model, "shoot", t * t);
    ownLastShootFrame = g;
}
