/*
 * Splits a shot into the press and the discharge. Use spends the charge and starts the timers,
 * AnimateShoot calls Fire when the animation crosses the fire frame, and Update ends a shot still
 * pending once shotTimer is 0. The reload compares the frame before and after the base class step,
 * so that each event happens as its frame is passed. The ramrods hang on both models by links that
 * are -1 while nothing is attached.
 */
#include "items/Muzzleloader.h"
#include "agents/Hunter.h"
#include "data/ItemProfile.h"
#include "engine/OrvelModelInstance.h"
#include "game/AttachmentSet.h"
#include "game/Globals.h"
#include "game/MediaHelpers.h"
#include "session/GameClient.h"

int CMuzzleloader::Use(int held) {
    if (!profile) return 0;
    // The checks on readiness, ammunition and aim hold for a local owner only; a remote owner's
    // press goes straight to the shot.
    if (!IsOwnerRemote()) {
        if (held || reloading || !IsRaised() || useLatencyTimer != 0.0f) return 0;
        if (loaded <= 0) {
            PlaySound(ITEM_FILE_SOUND_EMPTY);
            if (g_pGameClient) g_pGameClient->ShowMessage("You must reload this weapon before using.", 0);
            MakeNoise(NOISE_WEAPON_DRY);
            return 0;
        }
        // A press before the aim is complete only asks for the aim and spends nothing; the shot
        // needs another press once aimProgress has reached 1. With the no-scope flag set, a moving
        // owner's press takes the wish to aim back.
        if (aimProgress < 1.0f) {
            if (profile->IsSet(ITEM_NO_SCOPE_WHEN_MOVING)) aimWanted = owner && owner->IsMoving() ? 0 : 1;
            else aimWanted = 1;
            return 0;
        }
    }
    // A press while an earlier ball is still pending (a replica's relayed uses) fires that one.
    if (!shotDone) Fire();
    shotDone = 0;
    flashDone = 0;
    const float latency = profile->Get(ITEM_USE_LATENCY);
    // Without a positive latency shotTimer starts at 0. ShotFrame then refuses to run, and the
    // next Update lets the ball go.
    useLatencyTimer = latency > 0.0f ? latency : 0.0f;
    shotTimer = useLatencyTimer;
    tpShotPending = 1;
    loaded -= 1;
    PlaySound(ITEM_FILE_SOUND_CLIP_OUT);
    return 1;
}

void CMuzzleloader::Fire() {
    // Set before the profile check, so that a shot without a profile still counts as done and
    // Update does not call this again every frame.
    shotDone = 1;
    if (!profile) return;
    if (profile->IsSet(ITEM_HAS_NOISE_FX)) AddNoiseFX();
    if (const char* smoke = GetFileName(ITEM_FILE_SMOKE)) {
        // The smoke goes on the model the camera shows, never on both. In first person it is left
        // out while a scope link is held.
        const int firstPerson = IsFirstPerson();
        if (owner && owner->GetHandsInstance() && firstPerson && fpScopeLink < 0)
            AttachAtNode(GetFirstPersonModel(), "@smoke", smoke, 0);
        if (owner && owner->GetModelInstance() && !firstPerson) AttachAtNode(GetThirdPersonModel(), "@smoke", smoke, 0);
    }
    PlaySound(ITEM_FILE_SOUND_USE);
    FireShot();
    MakeNoise(NOISE_WEAPON_FIRE);
}

void CMuzzleloader::AnimateShoot() {
    float g = 0.0f;
    if (!ShotFrame(&ownLastShootFrame, &g)) return;
    const float q = ownLastShootFrame;
    const float first = profile->Get(ITEM_SHOOT_FIRST_FRAME), last = profile->Get(ITEM_SHOOT_LAST_FRAME);
    // The pose is 0 on both sides of the window, so the weapon returns to its start afterwards.
    // With first 5 and last 15, frame 10 gives 0.5 and frame 15 gives 0. A window without length
    // always takes the 0 branch and never divides.
    const float t = g <= first || g >= last ? 0.0f : (g - first) / (last - first);
    PoseModel(GetModelByCamera(), "shoot", t);
    if (!flashDone && Crossed(q, last - 1.0f, g)) {
        if (const char* flash = GetFileName(ITEM_FILE_FIRE_FX)) {
            const int firstPerson = IsFirstPerson();
            if (owner->GetHandsInstance() && firstPerson) AttachAtNode(GetFirstPersonModel(), "@fire", flash, 0);
            if (owner->GetModelInstance() && !firstPerson) AttachAtNode(GetThirdPersonModel(), "@fire", flash, 0);
        }
        // Marked even when the profile names no flash file, so the search is made once per shot.
        flashDone = 1;
    }
    if (!shotDone && Crossed(q, profile->Get(ITEM_SHOOT_FIRE_FRAME), g)) Fire();
    // Stored last, because both crossing tests above need the frame of the previous call.
    ownLastShootFrame = g;
}

int CMuzzleloader::Update() {
    CWeapon::Update();
    // A fire frame the shot animation never reaches (past its end, or no animation at all)
    // still lets the ball go, when the shot's time is over: the charge is already spent.
    if (!shotDone && shotTimer == 0.0f) {
        // The late shot goes without a flash.
        flashDone = 1;
        Fire();
    }
    if (!owner || !profile) return 1;
    const char* stick = GetFileName(ITEM_FILE_WEAPON_STICK);
    // A link below 0 is tried again on every update, which also puts the ramrod back after
    // DetachScope has taken it off.
    if (owner->GetHandsInstance() && fpRamrodLink < 0 && stick)
        fpRamrodLink = AttachAtNode(GetFirstPersonModel(), "@stick", stick, 32);
    if (owner->GetModelInstance() && tpRamrodLink < 0 && stick)
        tpRamrodLink = AttachAtNode(GetThirdPersonModel(), "@stick", stick, 32);
    return 1;
}

void CMuzzleloader::AnimateReload() {
    if (reloadTimer == 0.0f || !fpAnims[ITEM_ANIM_RELOAD] || !profile || !owner) return;
    const float p = reloadFrame;
    CWeapon::AnimateReload();
    const float f = reloadFrame;
    COrvelModelInstance* hands = owner->GetHandsInstance();
    const float first = profile->Get(ITEM_RELOAD_FIRST_FRAME), last = profile->Get(ITEM_RELOAD_LAST_FRAME);
    if (IsFirstPerson()) {
        COrvelModelInstance* fp = GetFirstPersonModel();
        COrvelModelInstance* ramrod = fp && fpRamrodLink >= 0 ? fp->GetChild(fpRamrodLink) : nullptr;
        const float t = f <= first || f >= last ? 0.0f : (f - first) / (last - first);
        if (ramrod) PoseModel(ramrod, "Use", t);
    }
    // The "clip" node first holds the clip model and later the bullet model, each under its own
    // link, so taking one off leaves the other alone.
    if (Crossed(p, profile->Get(ITEM_CLIP_OUT_FRAME), f) && magazineLink < 0)
        magazineLink = AttachAtNode(hands, "clip", GetFileName(ITEM_FILE_MODEL_CLIP), 32);
    if (Crossed(p, profile->Get(ITEM_CLIP_IN_FRAME), f)) DetachLink(hands, &magazineLink);
    // Tests a range and not a crossing: with link frame 40 and unlink frame 60 the model is
    // attached at any frame from 40 up to, but not including, 60.
    if (magazineLink2 < 0 && profile->Get(ITEM_BULLET_LINK_FRAME) <= f && f < profile->Get(ITEM_BULLET_UNLINK_FRAME))
        magazineLink2 = AttachAtNode(hands, "clip", GetFileName(ITEM_FILE_MODEL_BULLET), 32);
    if (Crossed(p, profile->Get(ITEM_BULLET_UNLINK_FRAME), f)) DetachLink(hands, &magazineLink2);
    if (Crossed(p, profile->Get(ITEM_RELOAD_SOUND_FRAME), f)) PlaySound(ITEM_FILE_SOUND_CLIP_IN);
    // Nothing in this function raises loaded before the last reload frame, however far the ball
    // has visibly gone.
    if (f >= last) loaded = capacity;
}

void CMuzzleloader::DetachScope() {
    COrvelModelInstance* hands = owner ? owner->GetHandsInstance() : nullptr;
    if (hands) DetachLink(GetFirstPersonModel(), &fpRamrodLink);
    else fpRamrodLink = -1;
    DetachLink(GetThirdPersonModel(), &tpRamrodLink);
    CWeapon::DetachScope();
}
