/*
 * Runs the hunter's frame in two halves, one on each side of the physics step. UpdateBeforePhysics
 * turns keys and mouse into body controls, and UpdateAfterPhysics reads the moved body back to
 * place the camera, then the model and the hands. A remote hunter passes through both halves
 * without reading input or moving the camera. The halves share the view state: firstPerson,
 * knockedOut, followedAnimal and the cameraOffset triple of pitch, yaw and distance. The order
 * inside each half matters, because later steps overwrite controls or read the camera that earlier
 * ones set.
 */
#include <cmath>
#include "agents/Hunter.h"
#include "data/ControlActions.h"
#include "data/Database.h"
#include "data/HunterProfile.h"
#include "engine/Input.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelRaycaster.h"
#include "engine/OrvelWorld.h"
#include "engine/VectorMath.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "game/MediaHelpers.h"
#include "game/PhysicsBody.h"
#include "items/HunterHolder.h"
#include "items/Vehicle.h"
#include "items/Item.h"
#include "session/GameClient.h"

namespace {
constexpr int KEY_F7 = 0x41;

int Action(int action) { return g_pGame && g_pGame->IsActionActive(action) ? 1 : 0; }
int Raw(int code) { return g_pInput ? g_pInput->KeyRead(code) : 0; }

// Stops exactly at the target instead of overshooting: 10 toward 12 with a step of 5 gives 12. The
// step must not be negative.
float MoveToward(float value, float target, float step) {
    if (value < target) return value + step > target ? target : value + step;
    if (value > target) return value - step < target ? target : value - step;
    return value;
}

float Limit(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Depth of the level water under a point: the surface above the terrain, 0 outside water.
float WaterDepthAt(const float p[3]) {
    if (!g_pGame || !g_pGame->GetWorld()) return 0.0f;
    const int w = g_pGame->FindWaterAt(p, 0.0f);
    COrvelModelInstance* area = w >= 0 ? g_pGame->GetWorld()->GetChild(w) : nullptr;
    if (!area) return 0.0f;
    // The result is negative where the terrain rises above the surface; the callers only test
    // whether it exceeds a positive limit or a profile limit.
    return area->GetSurfaceHeight() - g_pGame->GetTerrainHeight(p[0], p[2], 0);
}
}  // namespace

// Puts the camera on the line from target to camera, moved 1.1 units toward the target. With a hit
// at 30 it ends 28.9 from the target; a hit at 3 counts as 6 and ends at 4.9. Without a hit, a
// camera 50 away ends at 48.9.
void ChaseCameraPoint(const float target[3], const float camera[3], int hit, float hitDistance, float out[3]) {
    float u[3] = {target[0] - camera[0], target[1] - camera[1], target[2] - camera[2]};
    VectorNormalize(u);
    VectorCopy(out, camera);
    if (hit) {
        const float d = Limit(hitDistance, 6.0f, 200.0f);
        for (int i = 0; i < 3; ++i) out[i] = target[i] - u[i] * d;
    }
    for (int i = 0; i < 3; ++i) out[i] = out[i] + u[i] * 1.1f;
}

// ---------------------------------------------------------------------------------------------
// Before physics

int CHunter::UpdateBeforePhysics() {
    if (!body) return 1;
    if (!IsRemote() && g_pGame->GetInterface()) {
        body->ClearControls();
        return 1;
    }
    // Has to be set again before UpdateAfterPhysics in each frame that aims, since aimBlend drains
    // there whenever this is zero.
    aiming = 0;
    // A remote hunter keeps his controls, because nothing below would fill them again from the
    // keyboard.
    if (!IsRemote()) body->ClearControls();
    if (!knockedOut && !UpdateAnimalCamera()) {
        if (!IsRemote()) {
            UpdateCameraCycle();
            // Stored after UpdateCameraCycle, which compares the key with its state in the
            // previous frame. Stored earlier, a press would never be noticed.
            cameraKeyWasDown = Action(ACTION_CHANGE_CAMERA);
            UpdateMoveInput();
        }
        UpdateAvailableActions();
        if (!IsRemote()) {
            actionBlend = Limit(actionBlend + (action != HUNTER_ACTION_NONE ? 2.0f : -2.0f) * frameTime, 0.0f, 1.0f);
            UpdateItems();
            // UpdateLook has already used scopeProgress for this frame's turning speed, so the
            // reset comes after it. Values meant for the cameras and hands of this frame must be
            // written later than this.
            scopeProgress = 0.0f;
            recoilPitch = recoilYaw = 0.0f;
            shotProgress = 0.0f;
            fieldOfView = 60.0f;
        } else {
            RaiseSelectedItem();
        }
        UpdateCarriedItems();
    }
    if (!IsRemote()) {
        // A standing hunter gets a zero push, so neighbours don't shift him; PushApart works only
        // while he has speed.
        if (speedRatio == 0.0f) {
            const float none[3] = {0.0f, 0.0f, 0.0f};
            body->SetPushDirection(none);
        } else {
            PushApart();
        }
    }
    // Before the hunt clock reaches zero nobody walks. This comes last so that it overrides the
    // controls set above, and the loop relies on the control constants from PHYS_FORWARD to
    // PHYS_JUMP being consecutive.
    if (g_pGame->GetHuntTime() < 0.0f)
        for (int c = PHYS_FORWARD; c <= PHYS_JUMP; ++c) body->SetControl(c, 0.0f);
    return 1;
}

// Index 0 is first person and index n is the n-th triple in cameraOffsets. With two triples the
// key steps 0, 1, 2, 0, one step for each press however long it is held.
void CHunter::UpdateCameraCycle() {
    const int pressed = Action(ACTION_CHANGE_CAMERA);
    if (!pressed || cameraKeyWasDown) return;
    const int count = static_cast<int>(cameraOffsets.size() / 3);
    // The live offset may have been changed with the mouse, so it is written back before leaving
    // this view and is found again on the next round.
    if (cameraIndex != 0)
        for (int i = 0; i < 3; ++i) cameraOffsets[static_cast<size_t>((cameraIndex - 1) * 3 + i)] = cameraOffset[i];
    cameraIndex += 1;
    if (cameraIndex > count) cameraIndex = 0;
    firstPerson = cameraIndex == 0 ? 1 : 0;
    if (firstPerson) {
        if (hands) hands->SetAlpha(1.0f);
    } else if (!modelInstance) {
        cameraIndex = 0;
        firstPerson = 1;
    }
    if (cameraIndex != 0)
        for (int i = 0; i < 3; ++i) cameraOffset[i] = cameraOffsets[static_cast<size_t>((cameraIndex - 1) * 3 + i)];
}

void CHunter::UpdateMoveInput() {
    const bool walks = !holder || holder->AllowsWalking();
    if (walks) {
        // UpdateToggles writes PHYS_SPEED and UpdateFatigue may lower it again, so swapping the
        // two would let an exhausted hunter run.
        UpdateToggles();
        UpdateFatigue();
        const int strafe = Action(ACTION_STRAFE);
        body->SetControl(PHYS_FORWARD, static_cast<float>(Action(ACTION_MOVE_FORWARD)));
        body->SetControl(PHYS_BACKWARD, static_cast<float>(Action(ACTION_MOVE_BACKWARD)));
        if (strafe) {
            // With the strafe key held the turn keys sidestep as well; UpdateLook ignores them for
            // turning in that case.
            body->SetControl(PHYS_LEFT, static_cast<float>(Action(ACTION_MOVE_LEFT) + Action(ACTION_TURN_LEFT)));
            body->SetControl(PHYS_RIGHT, static_cast<float>(Action(ACTION_MOVE_RIGHT) + Action(ACTION_TURN_RIGHT)));
        } else {
            body->SetControl(PHYS_LEFT, static_cast<float>(Action(ACTION_MOVE_LEFT)));
            body->SetControl(PHYS_RIGHT, static_cast<float>(Action(ACTION_MOVE_RIGHT)));
        }
        UpdateLook();
    }
    if (holder) holder->UpdateControl();
    // Runs after the holder, so it settles conflicts from either source: forward wins over
    // backward, while left and right cancel each other.
    if (body->GetControl(PHYS_FORWARD) != 0.0f && body->GetControl(PHYS_BACKWARD) != 0.0f) body->SetControl(PHYS_BACKWARD, 0.0f);
    if (body->GetControl(PHYS_LEFT) != 0.0f && body->GetControl(PHYS_RIGHT) != 0.0f) {
        body->SetControl(PHYS_LEFT, 0.0f);
        body->SetControl(PHYS_RIGHT, 0.0f);
    }
    // Counted after the cancelling, so left and right held together do not count as moving.
    moving = 0;
    for (int c = PHYS_FORWARD; c <= PHYS_RIGHT; ++c)
        if (body->GetControl(c) != 0.0f) moving = 1;
    // Walking can lead a crouched hunter into deeper water. PHYS_CROUCH was already written by
    // UpdateToggles, so standing up here reaches the body in the next frame.
    if (moving) CheckCrouchWater();
    UpdateMaxSpeed();
}

void CHunter::UpdateToggles() {
    const int crouchKey = Action(ACTION_CROUCH_TOGGLE);
    if (crouchKey && !crouchKeyWasDown) {
        crouched = !crouched;
        // Checked before PHYS_CROUCH is written below, so crouching in water that is too deep is
        // refused within the same frame.
        CheckCrouchWater();
    }
    crouchKeyWasDown = crouchKey;
    const int runKey = Action(ACTION_WALK_RUN_TOGGLE);
    if (runKey && !runKeyWasDown) running = !running;
    runKeyWasDown = runKey;
    body->SetControl(PHYS_CROUCH, crouched ? 1.0f : 0.0f);
    body->SetControl(PHYS_SPEED, running ? 1.0f : (profile ? profile->walkSpeedFactor : 1.0f));
}

void CHunter::UpdateLook() {
    const int strafe = Action(ACTION_STRAFE);
    const int turnLeft = Action(ACTION_TURN_LEFT), turnRight = Action(ACTION_TURN_RIGHT);
    const int lookUp = Action(ACTION_LOOK_UP), lookDown = Action(ACTION_LOOK_DOWN);
    if (lookUp || lookDown || turnLeft || turnRight || (!strafe && (Action(ACTION_MOVE_LEFT) || Action(ACTION_MOVE_RIGHT)))) {
        // Key turning builds up to full speed in a quarter of a second and restarts from zero on
        // release, so a short tap turns only a little. The mouse is not affected.
        turnRate += 4.0f * frameTime;
        if (turnRate > 1.0f) turnRate = 1.0f;
    } else {
        turnRate = 0.0f;
    }
    float k = 1.0f;
    // Looking slows as the scope comes up: progress 0.5 gives a factor of 0.775 and full progress
    // gives 0.1.
    if (scopeProgress != 0.0f) k = Limit(1.0f - 0.9f * scopeProgress * scopeProgress, 0.1f, 1.0f);
    // Needs the number behind the action, which Action() would reduce to 0 or 1. A setting of 20
    // gives 0.6, and a setting of 0 still leaves 0.1.
    const float m = static_cast<float>(g_pGame->IsActionActive(ACTION_MOUSE_SPEED)) / 40.0f + 0.1f;
    const int useMouse = Action(ACTION_USE_MOUSE);
    float key = 0.0f;
    if (!strafe) key = (turnRight ? 8.0f : 0.0f) + (turnLeft ? -8.0f : 0.0f);
    float mouse = useMouse ? static_cast<float>(Raw(KEY_MOUSE_X)) * m : 0.0f;
    // yawDelta is added outside the scope factor, so it acts at full strength. Like pitchDelta it
    // is cleared at the end of this method and therefore applied once.
    body->SetControl(PHYS_TURN, (key * turnRate + mouse) * k + yawDelta);
    key = (lookDown ? 8.0f : 0.0f) + (lookUp ? -8.0f : 0.0f);
    mouse = useMouse ? static_cast<float>(Raw(KEY_MOUSE_Y)) * m : 0.0f;
    if (Action(ACTION_INVERT_MOUSE)) mouse = -mouse;
    body->SetControl(PHYS_LOOK, (key * turnRate + mouse) * k + pitchDelta);

    const int f7 = Raw(KEY_F7);
    // While this key is held the wheel belongs to the distance of the third-person camera, so it
    // must not change the zoom too.
    const int wheel = f7 ? 0 : Raw(KEY_MOUSE_WHEEL);
    if (Action(ACTION_ZOOM_IN) || wheel > 0) {
        // Only the wheel's direction counts, not its amount. The key alone needs two seconds from
        // 0 to 1.
        zoomLevel += (wheel > 0 ? 2.0f : 0.5f) * frameTime;
        if (zoomLevel > 1.0f) zoomLevel = 1.0f;
    }
    if (Action(ACTION_ZOOM_OUT) || wheel < 0) {
        zoomLevel -= (wheel < 0 ? 2.0f : 0.5f) * frameTime;
        if (zoomLevel < 0.0f) zoomLevel = 0.0f;
    }
    yawDelta = pitchDelta = 0.0f;
}

void CHunter::CheckCrouchWater() {
    if (!crouched || !body || !profile) return;
    if (WaterDepthAt(body->GetPosition()) > profile->maxCrouchWaterHeight) crouched = 0;
}

// Hardiness scales the speed from 0.9 at zero to 1.2 at one. For a maxVelocity of 18 and hardiness
// 0.5 this gives 50 * 1.05 = 52.5 on land and 31.5 in water deeper than 7. With a holder, maxSpeed
// is left as it is.
void CHunter::UpdateMaxSpeed() {
    if (holder || !profile || !body) return;
    float v = profile->maxVelocity / 0.36f;
    if (WaterDepthAt(body->GetPosition()) > 7.0f) v = v * 0.6f;
    body->GetState()->maxSpeed = v * (0.9f + 0.3f * skills[SKILL_HARDINESS]);
}

// ---------------------------------------------------------------------------------------------
// Animal orbit (a single-player cheat of the game client)

int CHunter::UpdateAnimalCamera() {
    if (knockedOut || IsRemote() || !body) return 0;
    const int flag = g_pGameClient && g_pGameClient->IsFollowingAnimal();
    if (followedAnimal >= 0) {
        if (!flag) {
            followedAnimal = -1;
            firstPerson = 1;
            if (hands) hands->SetAlpha(savedHandsAlpha);
        }
    } else if (flag) {
        float best = 0.0f;
        for (auto& [id, agent] : *g_pGame->GetAgentMap()) {
            if (agent->GetType(1) != AGENT_ANIMAL || agent->IsDead() || !agent->GetBody()) continue;
            // Squared distances order the animals just as real ones do, without a square root.
            const float d = VectorDistanceSq(agent->GetBody()->GetPosition(), body->GetPosition());
            if (followedAnimal < 0 || d < best) {
                followedAnimal = id;
                best = d;
            }
        }
        if (followedAnimal >= 0) {
            orbitPitch = -5.0f;
            orbitYaw = 165.0f;
            orbitDistance = 25.0f;
            firstPerson = 0;
            // Kept so that the hands return to the same alpha when the flag goes off.
            savedHandsAlpha = hands ? hands->GetAlpha() : 1.0f;
            if (hands) hands->SetAlpha(0.0f);
        }
    }
    return followedAnimal >= 0 ? 1 : 0;
}

int CHunter::UpdateAnimalCameraView() {
    if (knockedOut) {
        followedAnimal = -1;
        return 0;
    }
    if (followedAnimal < 0) return 0;
    CAgent* animal = g_pGame->GetAgent(followedAnimal);
    // The animal may have gone since the last frame. Dropping the id lets UpdateAnimalCamera pick
    // another while the flag is on, and returning 0 lets the normal cameras take this frame.
    if (!animal || !animal->GetBody()) {
        followedAnimal = -1;
        return 0;
    }
    // The walk keys are free for this, because walking input is skipped while following.
    if (Action(ACTION_MOVE_FORWARD)) orbitDistance = Limit(orbitDistance - 50.0f * frameTime, 15.0f, 200.0f);
    if (Action(ACTION_MOVE_BACKWARD)) orbitDistance = Limit(orbitDistance + 50.0f * frameTime, 15.0f, 200.0f);
    orbitYaw -= static_cast<float>(Raw(KEY_MOUSE_X)) * 0.25f;
    const float dy = static_cast<float>(Raw(KEY_MOUSE_Y)) * 0.15f;
    orbitPitch = Limit(Action(ACTION_INVERT_MOUSE) ? orbitPitch - dy : orbitPitch + dy, -89.0f, -1.0f);
    float o[3];
    AnglesToVector(orbitPitch, orbitYaw, o);
    VectorScale(o, -orbitDistance);
    // The offset is turned by the animal's own orientation, so the orbit swings round with it.
    VectorMulMatrix(o, animal->GetBody()->GetEyeOrientation());
    float target[3];
    VectorCopy(target, animal->GetBody()->GetPosition());
    target[1] -= 10.0f;
    float camera[3] = {target[0] + o[0], target[1] + o[1], target[2] + o[2]};
    float u[3] = {target[0] - camera[0], target[1] - camera[1], target[2] - camera[2]};
    VectorNormalize(u);
    float m[9];
    CreateUVNFromVector(u, m);
    if (g_pRender) {
        g_pRender->SetCameraOrientation(m);
        g_pRender->SetCameraPosition(camera);
        g_pRender->SetCameraFov(60.0f);
    }
    g_pGame->SetTerrainDetail(0);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// After physics

int CHunter::UpdateAfterPhysics() {
    if (!body) return 1;
    // A negative timer means that none is running. It counts down before the interface check, so
    // an open interface does not delay recovery. Only the local hunter recovers from it here.
    if (knockOutTimer >= 0.0f) {
        knockOutTimer -= frameTime;
        if (knockOutTimer < 0.0f && !IsRemote()) Recover();
    }
    if (justCreated) {
        justCreated = 0;
        g_pGame->MakeNoise(body->GetPosition(), 10, nullptr);
    }
    if (!IsRemote() && g_pGame->GetInterface()) {
        body->ClearControls();
        return 1;
    }
    if (tired) {
        // The id is forgotten once its instance no longer exists, and the check below can then
        // start the next breath. This keeps one breath sound at a time.
        if (breathSound >= 0 && (!g_pRender || !g_pRender->GetModelInstance(breathSound))) breathSound = -1;
        if (breathSound == -1 && profile && modelIndex >= 0 && modelIndex < static_cast<int>(profile->breathFiles.size()) &&
            !profile->breathFiles[static_cast<size_t>(modelIndex)].empty())
            breathSound = Play3DSound(profile->breathFiles[static_cast<size_t>(modelIndex)].c_str(), body->GetPosition(), 1.0f);
    }
    UpdateSpeed();
    if (scentKiller != 0.0f) {
        // The strength follows the time left, so it fades linearly. The frame after the timer
        // reaches zero yields 0, and the outer test then ends the fading.
        scentKiller = scentKillerTimer * scentKillerRate;
        scentKillerTimer -= frameTime;
        if (scentKillerTimer < 0.0f) scentKillerTimer = 0.0f;
    }
    if (!IsRemote() && !UpdateAnimalCameraView()) {
        if (firstPerson) UpdateFirstPersonCamera();
        else UpdateThirdPersonCamera();
    }
    const bool walks = !holder || holder->AllowsWalking();
    if (!knockedOut && walks) UpdateLean();
    // Comes after UpdateLean, whose angle turns the model, and after the cameras, whose placement
    // PlaceHands reads back.
    UpdateOrientation();
    if (!firstPerson) {
        UpdateStanceBlends();
        ApplyBodyAnimations();
        UpdateShadow();
    }
    if (!knockedOut) {
        UpdateItemsWorld();
        if (!aiming) aimBlend = Limit(aimBlend - 2.0f * frameTime, 0.0f, 1.0f);
        if (walks) {
            UpdateLookBones();
            UpdateFootsteps();
        }
    }
    // Set after UpdateItemsWorld and after the cameras, so it replaces the fixed 60 of the
    // third-person view. The exact comparison works because UpdateBeforePhysics assigns the same
    // literal.
    if (!IsRemote() && followedAnimal < 0 && (!holder || holder->CanUseItems())) {
        if (g_pRender) g_pRender->SetCameraFov(fieldOfView);
        g_pGame->SetTerrainDetail(fieldOfView == 60.0f ? 0 : 1);
    }
    UpdateWaterSplash(0);
    if (!IsRemote()) {
        if (body->IsDeepWaterHit()) ShowMessage("The water here is too deep to enter");
        if (body->IsWorldEdgeHit()) ShowMessage("You have reached the limit of the hunting area");
    }
    return 1;
}

void CHunter::UpdateLean() {
    const float f = body->GetControl(PHYS_FORWARD), b = body->GetControl(PHYS_BACKWARD);
    const float l = body->GetControl(PHYS_LEFT), r = body->GetControl(PHYS_RIGHT);
    leanTarget = 0.0f;
    if (f != 0.0f) {
        if (r != 0.0f) leanTarget = 45.0f;
        if (l != 0.0f) leanTarget = -45.0f;
    } else if (b != 0.0f) {
        if (r != 0.0f) leanTarget = -45.0f;
        if (l != 0.0f) leanTarget = 45.0f;
    } else {
        if (r != 0.0f) leanTarget = 75.0f;
        if (l != 0.0f) leanTarget = -75.0f;
    }
    lean = Limit(MoveToward(lean, leanTarget, 200.0f * frameTime), -75.0f, 75.0f);
}

void CHunter::UpdateFirstPersonCamera() {
    float r[9], c[9];
    DegreesToUVN(recoilPitch, recoilYaw, 0.0f, r);
    MatrixMul(body->GetEyeOrientation(), r, c);
    // From a vehicle or a horse the view may look aside while the body keeps its heading.
    if (holder && holder->GetType(2) == ITEM_VEHICLE) {
        const float yaw = static_cast<CVehicle*>(holder)->GetFreeLookYaw();
        if (yaw != 0.0f) {
            float turn[9], turned[9];
            DegreesToUVN(0.0f, yaw, 0.0f, turn);
            // The free look is multiplied on the other side from the recoil, and into a separate
            // matrix because c is also an input.
            MatrixMul(turn, c, turned);
            for (int i = 0; i < 9; ++i) c[i] = turned[i];
        }
    }
    if (g_pRender) {
        g_pRender->SetCameraOrientation(c);
        g_pRender->SetCameraPosition(body->GetEyePosition());
    }
    VectorCopy(viewPosition, body->GetEyePosition());
    // Elements 6 to 8 hold the forward axis, so the view direction includes recoil and free look.
    viewDirection[0] = c[6];
    viewDirection[1] = c[7];
    viewDirection[2] = c[8];
}

void CHunter::UpdateThirdPersonCamera() {
    float t[3];
    VectorCopy(t, body->GetPosition());
    float pitch, distance;
    if (!knockedOut) {
        t[1] += profile ? profile->cameraHeight : 0.0f;
        pitch = cameraOffset[0] - 0.25f * body->GetPitch();
        distance = cameraOffset[2];
    } else {
        // A knocked-out hunter is circled at 10 degrees a second, one round in 36 seconds, while
        // pitch and distance sway slowly by 5 degrees and 2 units.
        t[1] = g_pGame->GetTerrainHeight(t[0], t[2], 0) + 2.0f;
        cameraOffset[1] += 10.0f * frameTime;
        pitch = cameraOffset[0] + 5.0f * std::cos(clock);
        distance = cameraOffset[2] + 2.0f * std::cos(0.3f * clock);
    }
    float o[3];
    AnglesToVector(pitch, cameraOffset[1], o);
    VectorScale(o, -distance);
    // Turning the offset by the body's yaw keeps the camera behind him as he turns; a frozen body
    // leaves the offset in world axes.
    if (!body->GetState()->frozen) {
        float m[9];
        DegreesToUVN(0.0f, -body->GetYaw(), 0.0f, m);
        VectorMulMatrix(o, m);
    }
    float c[3] = {t[0] + o[0], t[1] + o[1], t[2] + o[2]};
    int hit = 0;
    float hitDistance = 0.0f;
    COrvelRaycaster* ray = g_pRender ? g_pRender->GetRaycaster() : nullptr;
    if (ray) {
        ray->SetMode(1);
        ray->SetFlag(1);
        ray->SetTarget(g_pGame->GetLevelModel());
        // Traced from the hunter outward, so the hit distance is measured from him, as
        // ChaseCameraPoint expects.
        if (ray->TraceSegment(t, c)) {
            hit = 1;
            hitDistance = ray->GetHitDistance();
        }
    }
    float placed[3];
    ChaseCameraPoint(t, c, hit, hitDistance, placed);
    float u[3] = {t[0] - c[0], t[1] - c[1], t[2] - c[2]};
    VectorNormalize(u);
    float m[9];
    CreateUVNFromVector(u, m);
    if (g_pRender) {
        g_pRender->SetCameraOrientation(m);
        g_pRender->SetCameraPosition(placed);
        g_pRender->SetCameraFov(60.0f);
    }
    g_pGame->SetTerrainDetail(0);
    // The view position and direction stay those of the eyes, not of the camera behind him.
    VectorCopy(viewPosition, body->GetEyePosition());
    const float* e = body->GetEyeOrientation();
    viewDirection[0] = e[6];
    viewDirection[1] = e[7];
    viewDirection[2] = e[8];
    if (!knockedOut && Raw(KEY_F7)) {
        // Zooming in starts from the distance actually shown. With a wall at 20 and a stored 50,
        // the first step goes below 20 at once instead of working through the hidden 30.
        const float used = hit ? Limit(hitDistance, 6.0f, 200.0f) : distance;
        const int wheel = Raw(KEY_MOUSE_WHEEL);
        if (wheel > 0) cameraOffset[2] = std::fmax(used - 200.0f * frameTime, 6.0f);
        else if (wheel < 0) cameraOffset[2] = std::fmin(cameraOffset[2] + 200.0f * frameTime, 65.0f);
        cameraOffset[1] -= static_cast<float>(Raw(KEY_MOUSE_X)) * 0.25f;
        const float dy = static_cast<float>(Raw(KEY_MOUSE_Y)) * 0.15f;
        cameraOffset[0] = Limit(Action(ACTION_INVERT_MOUSE) ? cameraOffset[0] - dy : cameraOffset[0] + dy, -89.0f, 45.0f);
    }
}

// ---------------------------------------------------------------------------------------------
// Orientation: the body model (lagging heading, leg turn) and the first-person hands

void CHunter::UpdateOrientation() {
    UpdateModelOrientation();
    PlaceHands();
}

void CHunter::UpdateModelOrientation() {
    if (!modelInstance || !body) return;
    const float yaw = body->GetYaw();
    // The yaw is borrowed only while the base class places the model, then put back. Otherwise the
    // lagging heading would become the direction the hunter really faces.
    body->SetYaw(modelHeading - lean);
    CAgent::UpdateOrientation();
    body->SetYaw(yaw);
    modelInstance->SetAlpha(firstPerson ? 0.0f : 1.0f);
}

void CHunter::PlaceHands() {
    if (!hands || !body || !g_pRender) return;
    const bool itemsAllowed = !holder || holder->CanUseItems();
    float p[3], m[9];
    g_pRender->GetCameraPosition(p);
    g_pRender->GetCameraOrientation(m);
    // Hidden hands still follow the camera, with alpha 0.
    if (!(itemsAllowed && firstPerson)) {
        hands->SetPosition(p);
        hands->SetOrientation(m);
        hands->SetAlpha(0.0f);
        return;
    }
    const float pi = 3.14159265f;
    float h = 0.0f;
    if (body->GetLandingAmount() != 0.0f) h -= 0.2f;
    if (!body->IsOnGround()) h += 0.1f;
    else if (body->GetControl(PHYS_CROUCH) != 0.0f) h += 0.1f;
    handsBob[0] = 0.05f * std::cos(2.0f * pi * body->GetWalkPhase());
    // Height eases toward its goal by 4 * frameTime of the gap, 8 percent in a frame of 0.02
    // seconds, so landing or crouching causes no jump.
    handsBob[1] = handsBob[1] + (h - handsBob[1]) * frameTime * 4.0f;
    handsBob[2] = 0.0f;
    float bob[3];
    VectorCopy(bob, handsBob);
    VectorMulMatrix(bob, m);
    // Scaling by speedRatio removes the bob when he stands still.
    for (int i = 0; i < 3; ++i) p[i] = p[i] + bob[i] * speedRatio;
    float target[3] = {0.0f, 0.0f, 0.0f};
    if (body->GetControl(PHYS_FORWARD) != 0.0f) target[0] += 1.0f;
    if (body->GetControl(PHYS_BACKWARD) != 0.0f) target[0] -= 1.0f;
    if (body->GetControl(PHYS_LEFT) != 0.0f) {
        target[1] += 1.0f;
        target[2] -= 2.0f;
    }
    if (body->GetControl(PHYS_RIGHT) != 0.0f) {
        target[1] -= 1.0f;
        target[2] += 2.0f;
    }
    for (int i = 0; i < 3; ++i) handsSway[i] = handsSway[i] + (target[i] - handsSway[i]) * frameTime * 8.0f;
    const float a0 = (handsSway[0] - 4.0f * shotProgress) * speedRatio;
    float turn[9], out[9];
    DegreesToUVN(a0, handsSway[1] * speedRatio, handsSway[2] * speedRatio, turn);
    MatrixMul(m, turn, out);
    hands->SetPosition(p);
    hands->SetOrientation(out);
}
