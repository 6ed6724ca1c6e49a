/*
 * Takes a weapon through raising, aiming, firing and reloading, and keeps the hands, the body and
 * the weapon models in step with it. Update moves the timers and progress values on by the frame
 * time, while Use tests the same values before it lets a local owner fire. Aiming and reloading
 * exclude each other: StartReload drops the aim, and the reload time runs only once the aim is
 * fully down. Init prepares the bone maps that PlayAt needs and Release gives them back, so Init
 * must come first. Recoil kicks are queued by a shot and summed up later by Update.
 */
#include "items/Weapon.h"
#include <cmath>
#include "agents/Hunter.h"
#include "data/ItemProfile.h"
#include "engine/Log.h"
#include "engine/Memory.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelWorld.h"
#include "engine/Random.h"
#include "game/AttachmentSet.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "engine/Numbers.h"
#include "game/MathHelpers.h"
#include "game/MediaHelpers.h"
#include "game/PhysicsBody.h"
#include "items/HunterHolder.h"
#include "items/Scope.h"
#include "session/GameClient.h"

CWeapon::CWeapon(CHunter* owner) : CItem(owner) {}

// The qualified call names the version that runs: inside a destructor a virtual call doesn't reach
// a derived class's override, so a subclass has to release its own things in its own destructor.
CWeapon::~CWeapon() { CWeapon::Release(); }

int CWeapon::GetType(int level) { return level < 0 || level == 1 ? ITEM_WEAPON : CItem::GetType(level); }

int CWeapon::Init(CItemProfile* itemProfile, int index) {
    if (!CItem::Init(itemProfile, index) || !profile) return 0;
    // GetSkill uses this value as an offset into the skill array, so one outside the range is
    // refused here.
    if (profile->weaponSkill < 0 || profile->weaponSkill >= ITEM_WEAPON_SKILL_NONE) {
        if (g_pLog) g_pLog->Error("Weapon \"%s\" doesn't have the weapon skill type defined.", profile->name.c_str());
        return 0;
    }
    capacity = FloatToInt(profile->Get(ITEM_MAX_LOAD));
    if (capacity < 0) capacity = 0;   // also a NaN or out-of-range value
    loaded = capacity;
    scopeSearched = 0;
    if (capacity > 0) {
        cartridgeLevels = static_cast<float*>(FastClearAlloc(sizeof(float) * static_cast<size_t>(capacity)));
        if (!cartridgeLevels) return 0;
    }
    // Without an owner or a renderer the weapon still counts as initialised, but has no
    // animations; PlayAt skips the null maps.
    if (!owner || !g_pRender) return 1;
    if (COrvelSkeleton* hands = owner->GetHandsSkeleton()) {
        for (int i = 0; i < ITEM_ANIM_COUNT; ++i) {
            // An animation the profile doesn't name is allowed and leaves a null map. One that is
            // named but can't be loaded or mapped makes Init fail, and the maps made before it
            // stay until Release.
            if (profile->anims[i].empty()) continue;
            fpAnims[i] = g_pRender->GetResourceObject(g_pRender->GetResourceByName(profile->anims[i].c_str()));
            fpMaps[i] = fpAnims[i] ? hands->AddAnimation(fpAnims[i], 0, nullptr) : nullptr;
            if (!fpMaps[i]) {
                if (g_pLog)
                    g_pLog->Error("Item \"%s\" could not translate bones for first-person animation %d.",
                                  profile->name.c_str(), i);
                return 0;
            }
        }
    }
    COrvelSkeleton* body = owner->GetModelInstance() ? owner->GetSkeleton() : nullptr;
    if (body) {
        for (int i = 0; i < ITEM_TPANIM_COUNT; ++i) {
            if (profile->tpAnims[i].empty()) continue;
            tpAnims[i] = g_pRender->GetResourceObject(g_pRender->GetResourceByName(profile->tpAnims[i].c_str()));
            // The slots before ITEM_TPANIM_HUNTER_STOP are bound at the bone "Spine1"; the later
            // ones name no bone.
            const bool upperBody = i < ITEM_TPANIM_HUNTER_STOP;
            tpMaps[i] = tpAnims[i] ? body->AddAnimation(tpAnims[i], upperBody ? 2 : 0, upperBody ? "Spine1" : nullptr)
                                   : nullptr;
            if (!tpMaps[i]) {
                if (g_pLog)
                    g_pLog->Error("Item \"%s\" could not translate bones for third-person animation %d.",
                                  profile->name.c_str(), i);
                return 0;
            }
        }
    }
    return 1;
}

// The lists, bone maps and magazine links are emptied as they are let go, so a second call, such
// as the destructor's after an explicit one, doesn't release them twice.
void CWeapon::Release() {
    for (CCasingRecord& casing : casings)
        if (g_pRender) g_pRender->ReleaseModel(casing.model);
    casings.clear();
    for (int handle : splashes)
        if (g_pRender) g_pRender->ReleaseModel(handle);
    splashes.clear();
    splashTimes.clear();
    FastFree(cartridgeLevels);
    cartridgeLevels = nullptr;
    // A bone map goes back to the skeleton it was made on; without one it is only freed.
    COrvelSkeleton* hands = owner ? owner->GetHandsSkeleton() : nullptr;
    COrvelSkeleton* body = owner ? owner->GetSkeleton() : nullptr;
    for (int i = 0; i < ITEM_ANIM_COUNT; ++i) {
        if (fpMaps[i]) {
            if (hands) hands->RemoveAnimation(fpMaps[i]);
            else FastFree(fpMaps[i]);
        }
        fpMaps[i] = nullptr;
        fpAnims[i] = nullptr;
    }
    for (int i = 0; i < ITEM_TPANIM_COUNT; ++i) {
        if (tpMaps[i]) {
            if (body) body->RemoveAnimation(tpMaps[i]);
            else FastFree(tpMaps[i]);
        }
        tpMaps[i] = nullptr;
        tpAnims[i] = nullptr;
    }
    COrvelModelInstance* handsModel = owner ? owner->GetHandsInstance() : nullptr;
    DetachLink(handsModel, &magazineLink);
    DetachLink(handsModel, &magazineLink2);
    DetachScope();
    scopeSearched = 0;
    scope = nullptr;
}

// Skips the gradual change that Update makes: the weapon is at once both raised and fully aimed,
// so the first press of Use can fire.
void CWeapon::SetRaised() {
    CItem::SetRaised();
    aimWanted = 1;
    aimProgress = 1.0f;
}

void CWeapon::SetLowered() {
    CItem::SetLowered();
    aimWanted = 0;
    aimProgress = 0.0f;
}

float CWeapon::GetSkill() const {
    if (!owner || !profile || profile->weaponSkill < 0 || profile->weaponSkill >= ITEM_WEAPON_SKILL_NONE) return 0.0f;
    float skills[SKILL_COUNT] = {};
    owner->GetSkills(skills);
    const float s = skills[SKILL_RIFLE + profile->weaponSkill];
    // A skill that isn't finite counts as 0, so it can't spread into the hold limit or the recoil
    // computed from it.
    return std::isfinite(s) ? s : 0.0f;
}

int CWeapon::IsOwnerRemote() const { return owner && owner->IsRemote() ? 1 : 0; }
int CWeapon::IsFirstPerson() const { return owner && owner->IsFirstPersonCamera() ? 1 : 0; }

// Null when there is no owner or no physics body; PlaySound and MakeNoise then do nothing.
const float* CWeapon::GetOwnerPosition() const {
    return owner && owner->GetBody() ? owner->GetBody()->GetPosition() : nullptr;
}

void CWeapon::PlaySound(int slot) const {
    const char* file = GetFileName(slot);
    const float* at = GetOwnerPosition();
    if (file && at) Play3DSound(file, at, 1.0f);
}

void CWeapon::MakeNoise(int type) const {
    const float* at = GetOwnerPosition();
    if (g_pGame && at) g_pGame->MakeNoise(at, type, nullptr);
}

COrvelModelInstance* CWeapon::GetFirstPersonModel() const {
    COrvelModelInstance* hands = owner ? owner->GetHandsInstance() : nullptr;
    return hands && fpModelLink >= 0 ? hands->GetChild(fpModelLink) : nullptr;
}

COrvelModelInstance* CWeapon::GetThirdPersonModel() const {
    COrvelModelInstance* body = owner ? owner->GetModelInstance() : nullptr;
    return body && tpModelLink >= 0 ? body->GetChild(tpModelLink) : nullptr;
}

COrvelModelInstance* CWeapon::GetModelByCamera() const {
    return IsFirstPerson() ? GetFirstPersonModel() : GetThirdPersonModel();
}

int CWeapon::AttachAtNode(COrvelModelInstance* model, const char* node, const char* file, int flags) {
    if (!model || !node || !file || !*file) return -1;
    int index = -1;
    // The node is looked up before anything is allocated, so a model that lacks it costs no
    // attachment set. The answer -1 is the same value the link fields use for "not attached".
    if (!model->GetNodePosition(node, nullptr, &index)) return -1;
    return AttachChildModel(model, file, index, flags, new CAttachmentSet(0));
}

void CWeapon::DetachLink(COrvelModelInstance* model, int* link) {
    // The link is cleared even when the model is gone, because its index would mean nothing on
    // another model.
    if (model && *link >= 0) model->DetachChild(*link);
    *link = -1;
}

float CWeapon::LastFrameOf(COrvelResource* animation) {
    if (!animation) return 0.0f;
    // Frames count from 0, so 31 frames give 30. An animation with one frame or none gives 0.
    const int n = animation->GetCount() - 1;
    return n > 0 ? static_cast<float>(n) : 0.0f;
}

void CWeapon::PlayAt(COrvelSkeleton* skeleton, tagBoneMap* map, COrvelResource* animation, float t, float weight,
                     const char* action) {
    if (!skeleton || !map || !animation) return;
    const float n = LastFrameOf(animation);
    // The time t runs from 0 to 1 over the whole animation. With 31 frames and t = 0.25, x is 7.5,
    // so frames 7 and 8 are blended half and half. At t = 1 both frames are 30 and the blend is 0,
    // so nothing past the end is read.
    float x = n * t;
    if (!std::isfinite(x)) x = 0.0f;
    int f0 = FloatFloorToInt(x);
    const int last = static_cast<int>(n);
    if (f0 < 0) f0 = 0;
    if (f0 > last) f0 = last;
    const int f1 = f0 + 1 > last ? last : f0 + 1;
    float blend = x - static_cast<float>(f0);
    if (blend < 0.0f) blend = 0.0f;
    if (blend > 1.0f) blend = 1.0f;
    if (!std::isfinite(weight)) weight = 0.0f;
    if (!skeleton->PlayAnimation(map, animation, static_cast<float>(f0), static_cast<float>(f1), blend, weight) &&
        g_pLog)
        g_pLog->Error("APPLYING ANIMATION BONES ERROR! (ITEM = %s, ACTION = %s)", profile ? profile->name.c_str() : "",
                      action);
}

void CWeapon::PoseModel(COrvelModelInstance* model, const char* name, float t) {
    if (!model) return;
    if (!std::isfinite(t)) t = 0.0f;
    model->SetAnimation(name);
    int first = 0, last = 0, third = 0;
    model->GetAnimationRange(&first, &last, &third);
    // With the speed at 0 the pose is set by the time alone. A range of 10 to 50 at t = 0.25 gives
    // frame 20. The animation has to be chosen before its range is asked for.
    model->SetAnimationSpeed(0.0f);
    model->SetAnimationTime(static_cast<float>(first) + static_cast<float>(last - first) * t);
}

// Update calls this on every frame the weapon isn't lowered, so a link that is already set keeps a
// model from being attached twice. Owner and profile are used unchecked here; the caller must have
// tested them.
void CWeapon::AttachHeldModels() {
    COrvelModelInstance* hands = owner->GetHandsInstance();
    COrvelModelInstance* body = owner->GetModelInstance();
    const char* modelFile = GetFileName(ITEM_FILE_MODEL);
    if (fpModelLink < 0 && raiseProgress != 0.0f && hands && modelFile)
        fpModelLink = AttachAtNode(hands, profile->helper.c_str(), modelFile, 0x20);
    if (tpModelLink < 0 && raiseProgress != 0.0f && body && modelFile) {
        int node = -1;
        // The body's own helper node is tried first, then the one the hands use. If the body has
        // neither, no model is attached and the next frame tries again.
        if (profile->tpHelper.empty() || !body->GetNodePosition(profile->tpHelper.c_str(), nullptr, &node))
            if (!body->GetNodePosition(profile->helper.c_str(), nullptr, &node)) node = -1;
        if (node >= 0) tpModelLink = AttachChildModel(body, modelFile, node, 0x30, new CAttachmentSet(0));
    }
    AttachScope();
}

void CWeapon::FadeThirdPersonModel(int mayUse, float dt) {
    if (tpModelLink < 0) return;
    // Once the weapon is fully down and the holder forbids items, the model is hidden at once.
    // Otherwise it fades by the frame time, so steps of 0.02 take 50 frames from 0 to 1.
    if (raiseProgress == 0.0f && !mayUse) {
        tpVisibility = 0.0f;
    } else {
        tpVisibility += mayUse ? dt : -dt;
        if (tpVisibility < 0.0f) tpVisibility = 0.0f;
        if (tpVisibility > 1.0f) tpVisibility = 1.0f;
    }
    if (COrvelModelInstance* tp = GetThirdPersonModel())
        tp->SetAlpha(IsFirstPerson() ? 0.0f : raiseProgress * tpVisibility);
}

int CWeapon::Update() {
    const float dt = frameTime;
    const float skill = GetSkill();
    // Casings and splashes come before the lowered check, so those already made are still updated
    // after the weapon has been put away.
    UpdateCasings();
    UpdateSplashes();
    if (IsLowered()) {
        DetachScope();
        return 1;
    }
    if (!owner || !profile) return 1;
    owner->UpdateAimBlend();

    COrvelModelInstance* hands = owner->GetHandsInstance();
    AttachHeldModels();

    CHunterHolder* holder = owner->GetHolder();
    const int mayUse = holder ? holder->CanUseItems() : 1;
    FadeThirdPersonModel(mayUse, dt);

    // The raise state moves only while the weapon is not reloading, the aim is fully down and the
    // use latency has run out. A weapon put away while aimed therefore leaves the aim first.
    if (!reloading && aimProgress == 0.0f && useLatencyTimer == 0.0f) UpdateRaise();
    // Dropping the wish to aim lets aimProgress run back to 0, which the condition above waits
    // for.
    if (!IsRaised()) aimWanted = 0;
    useLatencyTimer -= dt;
    if (useLatencyTimer < 0.0f) useLatencyTimer = 0.0f;

    if (fpScopeLink >= 0 && scope) scope->SetZoom(aimProgress);
    else SetAimZoom(aimProgress);

    // The aim stands still while a shot is playing. The exact comparisons with 0 and 1 work
    // because the progress is clamped to those very values. An aim time of 0.5 with a frame time
    // of 0.02 moves it by 0.04 a frame; a time of 0 moves it at once.
    if (shotTimer == 0.0f) {
        if (aimWanted && aimProgress != 1.0f) {
            const float in = ReducedBySkill(profile->Get(ITEM_SCOPE_IN_TIME));
            aimProgress = in > 0.0f ? aimProgress + dt / in : 1.0f;
            if (aimProgress > 1.0f) aimProgress = 1.0f;
        } else if (!aimWanted && aimProgress != 0.0f) {
            const float out = ReducedBySkill(profile->Get(ITEM_SCOPE_OUT_TIME));
            aimProgress = out > 0.0f ? aimProgress - dt / out : 0.0f;
            if (aimProgress < 0.0f) aimProgress = 0.0f;
        }
    }
    if (!aimWanted) aimHoldTime = 0.0f;
    if (aimProgress == 1.0f && !IsOwnerRemote()) {
        // Skill lengthens the time the aim can be held: skill 0 gives a limit of 30 and skill 1
        // gives 54. The sway grows with the share of the limit used, and past one and a half times
        // the limit, 45 or 81, the aim is dropped.
        const float holdLimit = 30.0f + 24.0f * skill;
        owner->ApplyAimSway(holdLimit > 0.0f ? aimHoldTime / holdLimit : 1.0f);
        aimHoldTime += dt;
        if (aimHoldTime > 1.5f * holdLimit) {
            aimWanted = 0;
            aimHoldTime = 0.0f;
        }
    }
    // The reload time doesn't start to run until the last shot's latency is over and the aim is
    // down, so the whole reload takes longer than reloadTimer alone.
    if (reloading && useLatencyTimer == 0.0f && aimProgress == 0.0f) {
        reloadTimer -= dt;
        if (reloadTimer <= 0.0f) FinishReload();
    }
    if (profile->IsSet(ITEM_NO_SCOPE_WHEN_MOVING) && owner->IsMoving()) aimWanted = 0;
    if (profile->IsSet(ITEM_HAS_NOISE_FX)) {
        float pitch = 0.0f, yaw = 0.0f;
        GetNoiseFXOffset(&pitch, &yaw);
        if (pitch != 0.0f || yaw != 0.0f) owner->SetRecoilOffset(pitch, yaw);
    }
    shootPhase = 0.0f;

    if (COrvelSkeleton* handsSkeleton = owner->GetHandsSkeleton()) {
        // This animation is posed backwards: a fully raised weapon shows its first frame, and one
        // raised by a quarter shows it three quarters through.
        if (raiseProgress != 0.0f)
            PlayAt(handsSkeleton, fpMaps[ITEM_ANIM_CHANGE_ITEM], fpAnims[ITEM_ANIM_CHANGE_ITEM], 1.0f - raiseProgress,
                   1.0f, "CHANGE_ITEM");
        AnimateReload();
        COrvelModelInstance* fp = GetFirstPersonModel();
        float alpha = 1.0f;
        if (fpScopeLink >= 0 && aimProgress != 0.0f && fpAnims[ITEM_ANIM_SCOPE]) {
            PlayAt(handsSkeleton, fpMaps[ITEM_ANIM_SCOPE], fpAnims[ITEM_ANIM_SCOPE], aimProgress, 1.0f, "SCOPE");
            // With a scope fitted, hands and weapon fade out over the last quarter of the aim:
            // alpha is 1 up to 0.75, 0.5 at 0.875 and 0 when fully aimed.
            const float fade = (aimProgress - 0.75f) * 4.0f;
            alpha = 1.0f - (fade > 0.0f ? fade : 0.0f);
        } else if (aimProgress != 0.0f) {
            PlayAt(handsSkeleton, fpMaps[ITEM_ANIM_AIM], fpAnims[ITEM_ANIM_AIM], aimProgress, 1.0f, "AIM");
        }
        if (hands) hands->SetAlpha(alpha);
        if (fp) {
            fp->SetAlpha(alpha);
            if (COrvelModelInstance* child = fpScopeLink >= 0 ? fp->GetChild(fpScopeLink) : nullptr) child->SetAlpha(alpha);
            if (COrvelModelInstance* child = fpScopeSupportLink >= 0 ? fp->GetChild(fpScopeSupportLink) : nullptr)
                child->SetAlpha(alpha);
        }
    }
    AnimateShoot();
    shotTimer -= dt;
    if (shotTimer < 0.0f) shotTimer = 0.0f;
    const float latency = profile->Get(ITEM_USE_LATENCY);
    owner->SetShotProgress(latency > 0.0f ? (useLatencyTimer - latency) / latency : 0.0f);
    return 1;
}

void CWeapon::StartReload() {
    if (loaded >= capacity || !IsRaised() || reloading || !profile) return;
    reloadTimer = ReducedBySkill(profile->Get(ITEM_RELOAD_TIME));
    // The negated test also catches NaN, which would otherwise never count down to 0 and leave the
    // weapon reloading. A time of 0 ends the reload the first time Update gets to count it.
    if (!(reloadTimer > 0.0f)) reloadTimer = 0.0f;
    // The wish to aim is remembered, and FinishReload restores it, so a hunter who reloads while
    // aiming goes back to the aim.
    savedAim = aimWanted;
    aimWanted = 0;
    reloading = 1;
}

// The end of a reload. The animation events load the magazine as they pass; when they could
// not (no RELOAD animation, load frames past its end, no hands to play it on), the magazine
// is filled here, so that a reload never leaves the weapon empty for good.
void CWeapon::FinishReload() {
    reloadTimer = 0.0f;
    reloading = 0;
    aimWanted = savedAim;
    reloadFrame = -1.0f;
    if (loaded < capacity) loaded = capacity;
    // Nothing the animation put in the hand stays there once the reload is over.
    COrvelModelInstance* hands = owner ? owner->GetHandsInstance() : nullptr;
    DetachLink(hands, &magazineLink);
    DetachLink(hands, &magazineLink2);
}

int CWeapon::Use(int held) {
    if (!profile) return 0;
    // These checks bind the local owner alone. A remote owner's call goes straight to the shot,
    // whatever the aim, latency or magazine are on this machine.
    if (!IsOwnerRemote()) {
        if (held || reloading || !IsRaised() || useLatencyTimer != 0.0f) return 0;
        if (loaded <= 0) {
            PlaySound(ITEM_FILE_SOUND_EMPTY);
            if (g_pGameClient) g_pGameClient->ShowMessage("You must reload this weapon before using.", 0);
            MakeNoise(NOISE_WEAPON_DRY);
            return 0;
        }
        // The first press only brings the weapon up to the aim. A shot takes a new press once
        // aimProgress has reached 1, since a held button is turned away above.
        if (aimProgress < 1.0f) {
            if (profile->IsSet(ITEM_NO_SCOPE_WHEN_MOVING)) aimWanted = owner && owner->IsMoving() ? 0 : 1;
            else aimWanted = 1;
            return 0;
        }
    }
    const float latency = profile->Get(ITEM_USE_LATENCY);
    // Both timers start at the same value but hold back different things: useLatencyTimer blocks
    // the next use, the raise and the reload, while shotTimer freezes the aim.
    useLatencyTimer = latency > 0.0f ? latency : 0.0f;
    shotTimer = useLatencyTimer;
    tpShotPending = 1;
    loaded -= 1;
    if (profile->IsSet(ITEM_HAS_NOISE_FX)) AddNoiseFX();
    if (const char* smoke = GetFileName(ITEM_FILE_SMOKE)) {
        // Smoke goes on the model the current camera shows. In first person it is left out when a
        // scope is attached.
        const int firstPerson = IsFirstPerson();
        if (owner && owner->GetHandsInstance() && firstPerson && fpScopeLink < 0)
            AttachAtNode(GetFirstPersonModel(), "@smoke", smoke, 0);
        if (owner && owner->GetModelInstance() && !firstPerson) AttachAtNode(GetThirdPersonModel(), "@smoke", smoke, 0);
    }
    FireShot();
    PlaySound(ITEM_FILE_SOUND_USE);
    MakeNoise(NOISE_WEAPON_FIRE);
    return 1;
}

void CWeapon::AddNoiseFX() {
    if (!profile) return;
    // Skill weakens the kick down to half at skill 1. With r = 0.5, strength 1 and skill 1, the
    // pitch is 7.5 * 0.5 = 3.75 and the yaw 0.75 to either side. The same r sets pitch, yaw and
    // duration, so they vary together; only the side is drawn separately.
    const float k = 1.0f - 0.5f * GetSkill();
    const float r = static_cast<float>(OrvelRand()) / static_cast<float>(ORVEL_RAND_MAX);
    const float strength = profile->Get(ITEM_NOISE_FX_STRENGTH);
    const float sign = (OrvelRand() & 1) ? 1.0f : -1.0f;
    CKickRecord kick;
    kick.pitch = (5.0f + 5.0f * r) * strength * k;
    kick.yaw = 3.0f * r * strength * sign * k;
    kick.start = time;
    const float minTime = profile->Get(ITEM_NOISE_FX_MIN_TIME);
    kick.duration = (minTime + r * (profile->Get(ITEM_NOISE_FX_MAX_TIME) - minTime)) * k;
    kicks.push_back(kick);
}

// Reading the offset also removes the kicks that have run out, so this changes the list. Kicks
// still running add up, which lets quick shots build on each other.
void CWeapon::GetNoiseFXOffset(float* pitch, float* yaw) {
    float p = 0.0f, y = 0.0f;
    for (size_t i = 0; i < kicks.size();) {
        const CKickRecord& kick = kicks[i];
        if (kick.start + kick.duration < time) {
            // The index isn't advanced after an erase, because the next kick has moved into this
            // place. The reference to the erased one must not be used again.
            kicks.erase(kicks.begin() + static_cast<long>(i));
            continue;
        }
        // A kick of no length pushes nothing (and goes on the next frame).
        if (kick.duration > 0.0f) {
            float u = (time - kick.start) / kick.duration;
            if (u < 0.0f) u = 0.0f;
            if (u > 1.0f) u = 1.0f;
            // The square root makes the kick rise fast and settle slowly: at a quarter of its time
            // the sine is already at its peak of 1, and the other three quarters bring it back to
            // about 0.
            const float f = std::sin(std::sqrt(u) * 3.14159265f);
            if (std::isfinite(f) && std::isfinite(kick.pitch) && std::isfinite(kick.yaw)) {
                p -= f * kick.pitch;
                y += f * kick.yaw;
            }
        }
        ++i;
    }
    if (pitch) *pitch = p;
    if (yaw) *yaw = y;
}
