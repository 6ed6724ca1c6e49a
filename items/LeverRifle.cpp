/*
 * Adds the lever's movement and sounds to the weapon's reload and shot animations. Both methods
 * compare the previous frame with the current one, so an event fires when its frame is passed,
 * even if never landed on.
 */
#include "items/LeverRifle.h"
#include "agents/Hunter.h"
#include "data/ItemProfile.h"
#include "engine/OrvelModelInstance.h"

void CLeverRifle::AnimateReload() {
    if (reloadTimer == 0.0f || !fpAnims[ITEM_ANIM_RELOAD] || !profile || !owner) return;
    // Saved before the base call, which may move reloadFrame on.
    const float p = reloadFrame;
    CWeapon::AnimateReload();
    const float f = reloadFrame;
    if (!RunCartridgeLoop(p, f)) return;
    const float closeStart = profile->Get(ITEM_RELOAD_CLOSE_START_FRAME), closeEnd = profile->Get(ITEM_RELOAD_CLOSE_END_FRAME);
    // With a close range of 40 to 50, frame 45 poses the lever at 0.5. If both ends are equal, the
    // first two tests catch every frame and nothing is divided by zero.
    if (COrvelModelInstance* fp = GetFirstPersonModel())
        PoseModel(fp, "lever", f <= closeStart || f >= closeEnd ? 0.0f : (f - closeStart) / (closeEnd - closeStart));
    if (Crossed(p, closeStart, f)) PlaySound(ITEM_FILE_SOUND_PUMP);
}

void CLeverRifle::AnimateShoot() {
    float g = 0.0f;
    if (!ShotFrame(&ownLastShootFrame, &g)) return;
    const float q = ownLastShootFrame;
    PoseAction(GetModelByCamera(), g, profile->Get(ITEM_SHOOT_OPEN_START_FRAME), profile->Get(ITEM_SHOOT_OPEN_END_FRAME),
               profile->Get(ITEM_SHOOT_CLOSE_START_FRAME), profile->Get(ITEM_SHOOT_CLOSE_END_FRAME), "trigger", "lever");
    if (Crossed(q, profile->Get(ITEM_SHELL_EJECT_FRAME), g)) casingPending = 1;
    if (Crossed(q, profile->Get(ITEM_SHOOT_CLOSE_END_FRAME), g)) PlaySound(ITEM_FILE_SOUND_PUMP);
    ownLastShootFrame = g;
}
