#pragma once
#include "data/ItemProfile.h"
#include "items/Vehicle.h"

class CPhysicsBody;

// A mount ridden like the vehicle: one animated horse model on a single ground ray, gaits
// from the rider's movement keys and toggles, fourteen blended animation channels that move
// the horse and the rider's body together, hoof sounds and marks, idle snorts and glances.
// The rider sits at the model's "@Hunter" node. Placement, the 17-byte state and the
// occupied flag are the vehicle's.
class CHorse : public CVehicle {
public:
    static constexpr int CHANNEL_COUNT = ITEM_TPANIM_COUNT;
    // One animation channel: frame wrapped into the animation, running frame never wrapped.
    struct tagChannel {
        float frame = 0.0f, previousFrame = 0.0f;
        float running = 0.0f, previousRunning = 0.0f;
        float weight = 0.0f;
    };
    // The two frames to blend and the fraction between them.
    struct tagFrames {
        int f0 = 0, f1 = 0;
        float fraction = 0.0f;
    };
    // What the horse does this frame: the channel that fades in and its steps, and the hoofs.
    struct tagGait {
        int channel = ITEM_TPANIM_STOP;
        float fadeIn = 0.0f, fadeOut = 0.0f;   // per second; the frame time scales them
        const int* hoofFrames = nullptr;
        int hoofCount = 0;
        const char* sound = nullptr;            // "Walk" or "Run"; null: no hoofs
        int variants = 0;
        int noiseKind = -1;                     // -1: no noise
        float direction = 1.0f;                 // -1 only while backing up
    };
    // The ride controls of one frame: the body channels written, the steering state, the new
    // ramp and free-look yaw.
    struct tagRideOutput {
        float channels[9] = {};
        int steering = STEER_NONE;
        float ramp = 0.0f;
        float freeLookYaw = 0.0f;
    };

    explicit CHorse(CHunter* owner) : CVehicle(owner) {}
    ~CHorse() override { CHorse::Release(); }

    // Item operations.
    int GetType(int level) override { return level < 0 || level == 3 ? ITEM_HORSE : CVehicle::GetType(level); }
    int Init(CItemProfile* profile, int index) override;
    void Release() override;
    int UpdateWorld() override;

    // Holder operations.
    void GetPhysicsSettings(CPhysicsState* state) override;
    void UpdateControl() override;
    int OnEnter() override;
    void OnLeave() override;
    void UpdatePhysics() override;

    // Channel c's weight rises by in (at most 1); every other channel's falls by out.
    void BlendAnimation(int channel, float in, float out);
    // Moves a horse channel on by step frames and gives the frames to play.
    tagFrames AdvanceAnimations(int channel, float step, int loop);
    void UpdateFootsteps(int channel, const int* hoofFrames, int count, const char* gait, int variants, int noiseKind);
    void UpdateTurn();   // the head back towards straight
    // The body's wished share of the maximum speed: the speed channel, crouched slower.
    static float GetForwardSpeed(const CPhysicsBody* body);

    // The pieces of a frame, free of the engine.
    static tagFrames AdvanceChannel(tagChannel& c, int frameCount, float step, int loop);
    // Hoof frames passed between the channel's previous and current running frame, either way.
    static int CountHoofHits(const tagChannel& c, int frameCount, const int* hoofFrames, int count);
    // crouch and speed: channels 5 and 6 as the toggles left them.
    static tagRideOutput ComputeRideControl(const tagDriveInput& in, float crouch, float speed, float dt, float turnAngle,
                                            float ramp, float freeLookYaw);
    // ridden: the owner sits on it; ch: body channels 0, 1, 5, 6; steering flag.
    static tagGait ChooseGait(int ridden, const float ch[4], int steeringFlag);

    const tagChannel& GetChannel(int c) const { return channels[c]; }
    float GetHeadTurn() const { return headTurn; }
    float GetHeadTurnRate() const { return headTurnRate; }
    int GetSteeringFlag() const { return steeringFlag; }
    float GetNextIdleSoundTime() const { return nextIdleSound; }
    float GetNextGlanceTime() const { return nextGlance; }
    float GetGlanceLeft() const { return glanceLeft; }
    float GetGlanceTarget() const { return glanceTarget; }
    int GetHoofSide() const { return hoofSide; }
    int GetLastHoofHits() const { return lastHoofHits; }
    COrvelSkeleton* GetHorseSkeleton() const { return modelSkeleton; }

protected:
    int EnterEffects() override { return CHorse::OnEnter(); }
    bool IsRidden() const { return IsDriven(); }
    void PlayChannel(int channel, const tagFrames& frames, float weight);

    tagChannel channels[CHANNEL_COUNT];
    COrvelResource* riderRes[CHANNEL_COUNT] = {};
    tagBoneMap* riderMaps[CHANNEL_COUNT] = {};
    COrvelResource* horseRes[CHANNEL_COUNT] = {};
    tagBoneMap* horseMaps[CHANNEL_COUNT] = {};
    COrvelSkeleton* riderSkeleton = nullptr;   // the owner's, as the rider maps were made for it
    int hoofSide = 1;
    float headTurn = 0.0f;
    int steeringFlag = 0;
    float nextIdleSound = 0.0f, nextGlance = 0.0f;
    float glanceLeft = 0.0f, glanceTarget = 0.0f;
    float headTurnRate = 1.0f;
    int lastHoofHits = 0;
};
