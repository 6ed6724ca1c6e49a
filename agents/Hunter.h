#pragma once
#include <string>
#include <vector>
#include "data/TrophyRecord.h"
#include "game/Agent.h"

class CAnimal;
class CItem;
class CHunterHolder;
class CHunterProfile;
class CHunterRecord;
class CPerlinGradientNoise;
struct CDatabaseModelLists;

// What a hunter is made from; the hunter keeps a copy.
struct CHunterSpawn {
    CHunterRecord* record = nullptr;
    float x = 0.0f;
    float z = 0.0f;
    float heading = 0.0f;   // degrees
};

// One species with a bag limit on the running level. A counter below zero voids the hunt.
struct CBagLimit {
    char name[260] = {0};
    int malesLeft = 0;
    int femalesLeft = 0;
    int totalLeft = 0;
};

// One body animation of the third-person model.
struct CHunterAnimState {
    float frame = 0.0f;           // wrapped into the animation
    float previousFrame = 0.0f;
    float cycle = 0.0f;           // the same advance, never wrapped (footstep frames)
    float previousCycle = 0.0f;
    float weight = 0.0f;          // 0..1
};

// Bits of the movement word.
enum : unsigned short {
    HUNTER_MOVE_CROUCH = 0x0001, HUNTER_MOVE_RUN = 0x0002, HUNTER_MOVE_JUMP = 0x0004, HUNTER_MOVE_BACKWARD = 0x0008,
    HUNTER_MOVE_FORWARD = 0x0010, HUNTER_MOVE_LEFT = 0x0020, HUNTER_MOVE_RIGHT = 0x0040,
    HUNTER_MOVE_KNOCKED_OUT = 0x0080, HUNTER_MOVE_TIRED = 0x0100, HUNTER_MOVE_STEER_LEFT = 0x0200,
    HUNTER_MOVE_STEER_RIGHT = 0x0400,
};

// The context actions of a hunter (its action field).
enum HunterActionCode : int {
    HUNTER_ACTION_TROPHY = 0,
    HUNTER_ACTION_DRIVE = 1,
    HUNTER_ACTION_STOP_DRIVING = 2,
    HUNTER_ACTION_ENTER = 3,
    HUNTER_ACTION_LEAVE = 4,
    HUNTER_ACTION_NONE = 5,
};

// Skill indexes: the order of the record's stats block.
enum : int {
    SKILL_POINTS = 0, SKILL_TRACKING, SKILL_HARDINESS, SKILL_STEALTH, SKILL_PRESENCE, SKILL_RESPONSIBILITY,
    SKILL_RIFLE, SKILL_SHOTGUN, SKILL_CROSSBOW, SKILL_BOW, SKILL_COUNT = 10,
};

// The HUD textures, in the order they are loaded.
enum : int {
    HUD_ICON_BG1 = 0, HUD_ICON_BG2, HUD_ICON_UNKNOWN, HUD_ICON_UNKNOWN_GLOW, HUD_ICON_YEP, HUD_ICON_NOPE, HUD_ICON_COUNT,
};

// The agent a player controls: the local player's own hunter, or a replica of another player's
// hunter that network messages drive. Allocated, registered with CGame::AddAgent, then made
// with CreateHunter. Its fields are the hunter's shared state: the hunter's parts (control,
// items, body, HUD, actions) and their tests reach them directly.
class CHunter : public CAgent {
public:
    CHunter();
    ~CHunter() override;

    // Agent slots.
    void UpdateOrientation() override;
    void Hit(const float* position, float damage, float distance, CAgent* shooter, int area) override;
    int IsDead() override { return knockedOut; }
    int GetType(int level) override;
    void Release() override;
    void AdvanceTime(float frameTime) override;
    int UpdateBeforePhysics() override;
    int UpdateAfterPhysics() override;
    int DrawHUD() override;
    float GetMoverRadius(int useSkill) override;
    float GetNoiseFactor(int useSkill) override;
    float GetScentFactor() override { return scentKiller; }
    void PostRender() override;

    // Creation (Hunter.cpp).
    int CreateHunter(const CHunterSpawn& spawn);   // 1, or 0 (the caller deletes the hunter)
    int CreateItems(const std::vector<std::string>& names);   // 1 when every item was made
    void GetSkills(float out[SKILL_COUNT]);
    void ApplyScentKiller();
    void ShowMessage(const char* text);
    void ShowActionText(const char* text);
    void LoadHudIcons();
    void FillBagLimits();
    // Leaving the hunt (HunterLeave.cpp): the leave notice, and the local player's hunt,
    // skills, credits, trophies and awards banked into the record.
    void BankHunt();

    // Control and cameras (HunterControl.cpp).
    void UpdateMoveInput();
    void UpdateToggles();
    void UpdateFatigue();
    void UpdateLook();
    void CheckCrouchWater();
    void UpdateMaxSpeed();
    void UpdateCameraCycle();
    int UpdateAnimalCamera();
    int UpdateAnimalCameraView();
    void UpdateFirstPersonCamera();
    void UpdateThirdPersonCamera();
    void UpdateLean();
    // Fatigue, knock-out and push-apart (HunterFatigue.cpp).
    int IsExhausted() const { return exhaustedTime > 0.0f; }
    void PushApart();
    // Adds a push of length 2 away from b when the circles (a, ra) and (b, rb) overlap.
    static void AddPushAway(float push[3], const float* a, float ra, const float* b, float rb);
    void Recover();
    void PlaceHands();

    // Items in hand (HunterItems.cpp).
    void UpdateItems();
    void RaiseSelectedItem();
    void AdvanceItems(float frameTime);
    void UpdateCarriedItems();
    void UpdateItemsWorld();
    void DrawItemsHud();
    void ReplicateItemSelection(int index);
    void ReportItemUse();
    void SelectItem(int index);
    void ApplyAimSway(float amount);
    void UpdateAimBlend();
    void PlayChangeItemSound();
    int CanUseItemsNow() const;

    // Body model, animation and footsteps (HunterBody.cpp).
    void UpdateModelOrientation();
    void UpdateLookBones();
    void UpdateStanceBlends();
    void ApplyBodyAnimations();
    void UpdateShadow();
    void UpdateFootsteps();
    void PlayFootstep(const char* name, int variants, int noiseType);

    // HUD (HunterHud.cpp).
    void DrawLocalHud();
    void DrawNameTag();
    void DrawScoreboard();

    // Actions, trophies and bag limits (HunterActions.cpp).
    void UpdateAvailableActions();
    // leaveAt: where getting off puts the body (a replica's owner's place); else worked out from
    // the holder.
    int DoAction(const float* leaveAt = nullptr);
    // A press of the action key or of its inventory entry: the offer shown last frame, when it
    // still holds (in reach, nothing taken since); else that offer is withdrawn.
    int DoShownAction();
    int RemoteDoAction(int actionCode, int target);
    void OnAnimalKilled(CAnimal* animal);
    void NullifyHunt();
    // 1 when the animal with that id is one this hunter may take the trophy of now.
    int CanTakeTrophyOf(int animalId);

    // Network state (HunterNet.cpp): the movement word, replayed uses and the item states
    // that travel with a joining hunter (blobs are the caller's to free).
    unsigned short GetMoveFlags() const;
    void SetMoveFlags(unsigned short flags);
    void RemoteUseItem(int index);   // index below GetSelectableItemCount
    void GetItemStates(std::vector<std::string>& names, std::vector<void*>& blobs, std::vector<unsigned>& sizes);
    int SetItemStates(const std::vector<unsigned>& sizes, const std::vector<void*>& blobs);   // 0: lists do not fit

    // Accessors.
    int GetItemCount() const { return static_cast<int>(items.size()); }
    CItem* GetItem(int n) const { return n >= 0 && n < GetItemCount() ? items[static_cast<size_t>(n)] : nullptr; }
    int GetSelectableItemCount() const { return static_cast<int>(selectableItems.size()); }
    COrvelModelInstance* GetHandsInstance() const { return hands; }
    COrvelSkeleton* GetHandsSkeleton() const { return handsSkeleton; }
    int GetClientId() const { return clientId; }
    void SetScoreKey(int key) { clientId = key; }
    CHunterRecord*& GetPlayerRecord() { return record; }
    int IsQuickHunter() const;
    int IsHuntNullified() const { return huntNullified; }
    std::vector<CTrophyRecord>* GetTrophies() { return &trophies; }
    int GetScore() const { return score; }
    int GetBestTrophyIndex() const { return bestTrophy; }
    float* GetViewPosition() { return viewPosition; }
    float* GetViewDirection() { return viewDirection; }
    void SetViewPosition(float x, float y, float z) { viewPosition[0] = x; viewPosition[1] = y; viewPosition[2] = z; }
    void SetViewDirection(float x, float y, float z) { viewDirection[0] = x; viewDirection[1] = y; viewDirection[2] = z; }
    int IsMoving() const { return moving; }
    void SetFieldOfView(float value) { fieldOfView = value; }
    float GetZoomLevel() const { return zoomLevel; }
    void SetScopeProgress(float value) { scopeProgress = value; }
    float GetScopeProgress() const { return scopeProgress; }
    void SetYawDelta(float value) { yawDelta = value; }
    void SetPitchDelta(float value) { pitchDelta = value; }
    float GetTurnRate() const { return turnRate; }
    void SetTurnRate(float value) { turnRate = value; }
    void SetHolder(CHunterHolder* value) { holder = value; }
    CHunterHolder* GetHolder() const { return holder; }
    float GetTransitionBlend() const { return aimBlend; }
    void SetRecoilOffset(float pitch, float yaw) { recoilPitch = pitch; recoilYaw = yaw; }
    void SetShotProgress(float value) { shotProgress = value; }
    CHunterAnimState* GetAnimationRecord(int n) { return n >= 0 && n < 7 ? &animations[n] : nullptr; }
    int IsFirstPersonCamera() const { return firstPerson; }
    void SetFirstPersonCamera();
    void SetMaxWaterDepth(float depth);
    void RestoreMaxWaterDepth();
    const float* GetSkillValues() const { return skills; }

    // Fields, in the game's order.
    CHunterRecord* record = nullptr;
    float spawnX = 0.0f, spawnZ = 0.0f, spawnHeading = 0.0f;
    CHunterProfile* profile = nullptr;
    CDatabaseModelLists* modelLists = nullptr;
    int modelIndex = -1;
    int initialRank = 0;
    int hadGrandSlam = 0;
    int crouched = 0;
    int crouchKeyWasDown = 1;
    int running = 0;
    int runKeyWasDown = 1;
    float turnRate = 0.0f;
    int useKeyWasDown = 1;
    int waitingShown = 0;
    int hudKeyWasDown = 1;
    int hudVisible = 1;
    std::vector<CItem*> items;
    std::vector<CItem*> selectableItems;
    int selectedItem = -1;
    int moving = 0;
    float exhaustedTime = 0.0f;
    int tired = 1;
    int breathSound = -1;
    float runTime = 0.0f;
    float recoilPitch = 0.0f, recoilYaw = 0.0f;
    float lean = 0.0f, leanTarget = 0.0f;
    float zoomLevel = 0.0f;
    float scopeProgress = 0.0f;
    float yawDelta = 0.0f, pitchDelta = 0.0f;
    CPerlinGradientNoise* swayNoiseA = nullptr;
    CPerlinGradientNoise* swayNoiseB = nullptr;
    float swayTime = 0.0f;
    float fieldOfView = 60.0f;
    float shotProgress = 0.0f;
    float lastWalkPhase = 0.0f;
    int wasOnGround = 1;
    int nextFoot = 1;
    float inventoryBlend = 0.0f;
    int inventoryCursor = -1;
    int inventoryKeyWasDown = 1;
    int hudIcons[HUD_ICON_COUNT] = {-1, -1, -1, -1, -1, -1};
    int changeItemSound = -1;
    float actionScanTimer = 0.0f;
    int action = HUNTER_ACTION_NONE;
    int actionTarget = -1;
    // The offer as the player saw it, before this frame's scan changed it.
    int shownAction = HUNTER_ACTION_NONE;
    int shownTarget = -1;
    float actionBlend = 0.0f;
    int actionIcon = -1, actionIconGlow = -1, actionSound = -1;
    int followedAnimal = -1;
    float orbitPitch = 0.0f, orbitYaw = 0.0f, orbitDistance = 0.0f;
    float savedHandsAlpha = 1.0f;
    float scentKiller = 0.0f;
    float scentKillerTimer = 0.0f;
    float scentKillerRate = 0.0f;
    COrvelModelInstance* hands = nullptr;
    COrvelSkeleton* handsSkeleton = nullptr;
    float handsBob[3] = {0, 0, 0};
    float handsSway[3] = {1, 0, 0};
    std::vector<float> cameraOffsets;   // three floats per chase camera: pitch, yaw, distance
    int cameraIndex = 0;
    int firstPerson = 1;
    float cameraOffset[3] = {-15.0f, 0.0f, 25.0f};
    int cameraKeyWasDown = 1;
    CHunterAnimState animations[7];
    float bendPitch = 0.0f, headTwist = 0.0f, headPitch = 0.0f, spineTwist = 0.0f, smoothedPitch = 0.0f;
    float modelHeading = 0.0f, lastModelHeading = 0.0f;
    // The look bones' indices as last found (the spine and neck, Head, the upper arms), and the
    // skeleton they were found on: its bones never change, so they are looked up only on another.
    int lookBones[7] = {-1, -1, -1, -1, -1, -1, -1};
    const COrvelSkeleton* lookBonesOn = nullptr;
    unsigned long long lookBonesSerial = 0;
    CHunterHolder* holder = nullptr;
    int numberKeyWasDown[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    int actionKeyWasDown = -1;
    int stepKeyWasDown = -1;
    std::vector<CTrophyRecord> trophies;
    int score = 0;
    int bestTrophy = -1;
    char actionText[256] = {0};
    float actionTextFade = 0.0f, actionTextStart = 0.0f, actionTextDuration = 0.0f;
    char message[256] = {0};
    float messageFade = 0.0f, messageStart = 0.0f, messageDuration = 0.0f;
    int clientId = -1;
    float skills[SKILL_COUNT] = {};
    float viewPosition[3] = {0, 0, 0};
    float viewDirection[3] = {0, 0, 1};
    float aimBlend = 0.0f;
    int aiming = 0;
    int knockedOut = 0;
    int justCreated = 1;
    std::vector<CBagLimit> bagLimits;
    int huntNullified = 0;
    float knockOutTimer = -1.0f;
    int scoreboardShown = 0, scoreboardKeyWasDown = 1;
    int ownsRecord = 0;   // the record was made for this replica and goes with it
    int killsCredited = 0;   // kills OnAnimalKilled has counted
    int booksClosed = 0;     // the release banked this hunt already
};

// Where a chase camera ends up: from camera toward target, a hit at hitDistance holds it
// within 6..200 units of the target, and it is always pulled 1.1 units in.
void ChaseCameraPoint(const float target[3], const float camera[3], int hit, float hitDistance, float out[3]);
