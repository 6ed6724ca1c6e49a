#pragma once
#include <vector>
#include "items/Item.h"

class CAgent;
class CScope;
class COrvelRaycaster;
class COrvelResource;
class COrvelSkeleton;
struct tagBoneMap;

// Noise events of the weapons (CGame::MakeNoise types).
enum : int { NOISE_WEAPON_FIRE = 5, NOISE_WEAPON_RELOAD = 6, NOISE_WEAPON_DRY = 7, NOISE_BULLET_HIT = 9 };
// How long a water splash model stays before the weapon releases it, seconds.
constexpr float WATER_SPLASH_LIFETIME = 2.0f;

// One recoil kick of the view.
struct CKickRecord {
    float pitch = 0.0f;      // degrees
    float yaw = 0.0f;        // degrees
    float start = 0.0f;      // the item's time at the shot
    float duration = 0.0f;   // seconds
};

// One spent casing thrown from the ejection port.
struct CCasingRecord {
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};   // units per second
    float fallRate = 0.0f;
    float ejectTime = 0.0f;          // the item's time
    int model = -1;                  // engine model handle
    float alpha = 1.0f;
    int state = 0;                   // 0 flying, 1 landed
};

// The base of the firearms and bows: magazine, use latency, aiming, reload protocol, recoil,
// its models on the owner's hands and body, animations, smoke, sounds, noises, casings, the
// shot and its hits, the HUD and the borrowed scope.
class CWeapon : public CItem {
public:
    explicit CWeapon(CHunter* owner);
    ~CWeapon() override;

    // Item operations.
    int GetType(int level) override;
    int Init(CItemProfile* profile, int index) override;
    void Release() override;
    int Update() override;
    int UpdateWorld() override;
    int PostRender() override;
    int DrawHUD() override;
    void SetRaised() override;    // raised and fully aimed (a replayed use)
    void SetLowered() override;
    int Use(int held) override;

    // Weapon operations, in slot order.
    virtual float GetEnergyAtDistance(float distance);
    virtual void SetShotFilter();   // the shooter's own models let the shot pass
    // 1 when an animal or a hunter was hit.
    virtual int ProcessHit(COrvelRaycaster* query, const float segmentStart[3], float distance);
    virtual int RegisterHit(COrvelRaycaster* query, CAgent* animal, float distance);
    virtual void FireShot();
    // Moves point by the index-th point of the path; 0 when the path has no such point.
    virtual int GetTrajectoryPoint(int index, const float direction[3], float point[3]);
    virtual void AnimateShoot();
    virtual void AnimateReload();
    virtual void AnimateThirdPerson(float raiseProgress);
    virtual void DetachScope();   // also takes the weapon models off
    virtual void AttachScope();

    // What the hunter reads and writes.
    int IsAimComplete() const { return aimProgress == 1.0f ? 1 : 0; }
    float GetAimProgress() const { return aimProgress; }
    int GetAimWanted() const { return aimWanted; }
    void SetAimWanted(int wanted) { aimWanted = wanted; }   // 0 ends aiming
    int IsReloading() const { return reloading; }
    int GetLoaded() const { return loaded; }
    int GetCapacity() const { return capacity; }
    float GetUseLatencyTimer() const { return useLatencyTimer; }
    float GetShotTimer() const { return shotTimer; }
    float GetReloadTimer() const { return reloadTimer; }
    CScope* GetScope() const { return scope; }
    const std::vector<CCasingRecord>& GetCasings() const { return casings; }
    const std::vector<CKickRecord>& GetKicks() const { return kicks; }
    float GetCartridgeLevel(int i) const { return cartridgeLevels && i >= 0 && i < capacity ? cartridgeLevels[i] : 0.0f; }
    int GetFirstPersonLink() const { return fpModelLink; }
    int GetThirdPersonLink() const { return tpModelLink; }
    int GetFirstPersonScopeLink() const { return fpScopeLink; }
    int GetThirdPersonScopeLink() const { return tpScopeLink; }
    float GetThirdPersonVisibility() const { return tpVisibility; }

    void AddNoiseFX();                             // one recoil kick
    void GetNoiseFXOffset(float* pitch, float* yaw);
    void SetAimZoom(float aimProgress);            // the field of view without a scope
    void OnHunterHit(COrvelRaycaster* query, CHunter* hunter);
    // A splash where the shot meets water: at point, or where the line from `from` crosses the
    // surface. The splash vanishes by itself and never stops a shot.
    void CreateWaterSplash(const float point[3], const float from[3]);
    void EjectCasing();
    void UpdateCasings();
    const std::vector<int>& GetSplashes() const { return splashes; }

    // The weapon skill of the owner (entry 6 + WeaponSkill), 0 without an owner.
    float GetSkill() const;
    // value x (1 - 0.5 x skill).
    float ReducedBySkill(float value) const { return value * (1.0f - 0.5f * GetSkill()); }

protected:
    // Starts a reload (the variants' Reload): nothing with a full magazine, when not raised or
    // while one runs.
    void StartReload();
    // The reload timer ran out: the aim wish comes back and the magazine is full.
    void FinishReload();
    // Releases the splash models whose time is over.
    void UpdateSplashes();

    // Shared by the rifle family and the shotgun.
    // 1 when an event at frame F fires on a step from frame p to frame f (p < F <= f).
    static int Crossed(float p, float F, float f) { return p < F && F <= f ? 1 : 0; }
    // The loading loop, one cartridge per pass, between the reload frames p and f: a cartridge
    // in the hand from BulletLinkFrame, loaded at BulletUnlinkFrame, the pass rewound at
    // BulletEndFrame while the magazine is not full. 0 when it rewound (the rest of the
    // frame's handler is skipped).
    int RunCartridgeLoop(float p, float f);
    // Poses an action from a frame x and four profile frames: openName from openStart to
    // openEnd, held open, then closeName from closeStart to closeEnd.
    static void PoseAction(COrvelModelInstance* model, float x, float openStart, float openEnd, float closeStart,
                           float closeEnd, const char* openName, const char* closeName);
    // The base hit, then a splash where the last segment crosses water (the ground point is
    // taken 1.0 below the terrain under the hit).
    int ProcessHitWithSplash(COrvelRaycaster* query, const float segmentStart[3], float distance);
    // The shot animation frame of the loop-loading rifles: 0 while no shot runs; else g, the
    // frame in the SHOOT animation, with the hands posed there. lastFrame is the class's own
    // last shoot frame; it starts over (-1) when g went back.
    int ShotFrame(float* lastFrame, float* g);
    // Plays an animation at position t (0..1) by the position rule; logs on failure.
    void PlayAt(COrvelSkeleton* skeleton, tagBoneMap* map, COrvelResource* animation, float t, float weight,
                const char* action);
    // Frame count of an animation object less one; 0 without one.
    static float LastFrameOf(COrvelResource* animation);
    // The first- or third-person weapon model, null when not attached.
    COrvelModelInstance* GetFirstPersonModel() const;
    COrvelModelInstance* GetThirdPersonModel() const;
    COrvelModelInstance* GetModelByCamera() const;   // first person in the first-person camera
    const float* GetOwnerPosition() const;           // the owner's body position, null without one
    void PlaySound(int slot) const;                  // at the owner's position, volume 1.0, when named
    void MakeNoise(int type) const;                  // at the owner's position
    int IsOwnerRemote() const;
    int IsFirstPerson() const;
    // The model's own animation set to name, posed at t (0..1) of its range, speed 0.
    static void PoseModel(COrvelModelInstance* model, const char* name, float t);
    // Attaches a file of the profile at a named node of a model (flags, a capacity-0 attachment
    // set); the child index or -1.
    int AttachAtNode(COrvelModelInstance* model, const char* node, const char* file, int flags);
    // Detaches a child of a model when linked and clears the link.
    static void DetachLink(COrvelModelInstance* model, int* link);
    // Links the weapon model to the hands and the body once the weapon has begun to come up
    // (the body's third-person helper node, else its first-person one), then the scope.
    void AttachHeldModels();
    // The third-person model fades in while the owner may use items and out while he may not.
    void FadeThirdPersonModel(int mayUse, float dt);

    int capacity = 0;
    int loaded = 0;
    float* cartridgeLevels = nullptr;   // capacity floats; FastAlloc
    float useLatencyTimer = 0.0f;
    std::vector<CKickRecord> kicks;
    int fpModelLink = -1;
    int fpScopeLink = -1;
    int fpScopeSupportLink = -1;
    CScope* scope = nullptr;            // borrowed from the owner's items
    int scopeSearched = 0;
    int tpModelLink = -1;
    int tpScopeLink = -1;
    int tpScopeSupportLink = -1;
    float aimProgress = 0.0f;
    float aimHoldTime = 0.0f;
    int aimWanted = 0;
    float reloadTimer = 0.0f;
    int savedAim = 0;
    int reloading = 0;
    float shootPhase = 0.0f;
    float previousShootPhase = -1.0f;
    float shotTimer = 0.0f;
    float lastShootFrame = -1.0f;
    float reloadFrame = -1.0f;
    float loopStartReloadTimer = 0.0f;
    float loopStartFrame = 0.0f;
    int loopPassLoaded = 0;             // this pass of the loading loop loaded a cartridge
    int magazineLink = -1;
    int magazineLink2 = -1;
    float tpAimFrame = 0.0f;
    float previousTpAimFrame = 0.0f;
    int tpShotPending = 0;
    float tpShotWeight = 0.0f;
    float tpVisibility = 0.0f;
    COrvelResource* fpAnims[6] = {};
    tagBoneMap* fpMaps[6] = {};
    COrvelResource* tpAnims[14] = {};
    tagBoneMap* tpMaps[14] = {};
    int countsHitsPerShot = 1;
    std::vector<CCasingRecord> casings;
    int casingPending = 0;
    int horseWarningArmed = 0;
    int hunterWarningArmed = 0;
    std::vector<int> splashes;          // water splash models, released after their time
    std::vector<float> splashTimes;     // the item's time each was made
};
