#pragma once
#include "items/HunterHolder.h"

class COrvelResource;
class COrvelSkeleton;
class CCollisionQueryResult;
struct tagBoneMap;

// The four-wheeled vehicle a hunter drives, and the base of the horse. While he drives, his
// physics body is the vehicle: the body moves it, the vehicle follows the body, settles its
// chassis on the ground and hangs its wheels on their suspension. It is parked 50 units from
// its owner's start point and stays where it was left. State: the holders' 17 bytes.
class CVehicle : public CHunterHolder {
public:
    static constexpr unsigned STATE_SIZE = 17;
    static constexpr int NOISE_VEHICLE = 8;
    static constexpr int STEER_LEFT = 0, STEER_RIGHT = 1, STEER_NONE = 2;
    enum : int { WHEEL_FR = 0, WHEEL_FL, WHEEL_RR, WHEEL_RL, WHEEL_COUNT };

    // What the driver holds this frame; the controls are worked out from it alone.
    struct tagDriveInput {
        int forward = 0, backward = 0, moveLeft = 0, moveRight = 0, turnLeft = 0, turnRight = 0;
        int lookUp = 0, lookDown = 0, useMouse = 0, invertMouse = 0, freeLook = 0;
        float mouseX = 0.0f, mouseY = 0.0f, mouseSpeed = 0.0f;
    };
    // What the controls give: body channels 0, 1, 6, 7, 8, the steering state, the new ramp
    // and free-look yaw.
    struct tagDriveOutput {
        float channels[9] = {};
        int steering = STEER_NONE;
        float ramp = 0.0f;
        float freeLookYaw = 0.0f;
    };

    explicit CVehicle(CHunter* owner) : CHunterHolder(owner) {}
    ~CVehicle() override { CVehicle::Release(); }

    // Item operations.
    int GetType(int level) override { return level < 0 || level == 2 ? ITEM_VEHICLE : CHunterHolder::GetType(level); }
    int Init(CItemProfile* profile, int index) override;
    void Release() override;
    int UpdateWorld() override;
    int IsActive() override { return occupied; }
    float* GetPlacedPosition() override;   // the body model's place, in a buffer all vehicles share
    COrvelModelInstance* GetModel() override { return modelInstance; }
    void* GetNetState(unsigned* size) override;
    // Places the vehicle where the state says and seats or unseats the owner; a malformed
    // state changes nothing.
    int SetNetState(void* block, unsigned size) override;

    // Holder operations.
    void GetPhysicsSettings(CPhysicsState* state) override;
    void UpdateControl() override;
    int OnEnter() override;
    void OnLeave() override;
    int IsPlaced() override { return 1; }
    virtual void UpdatePhysics();

    // Models.
    int CreateModels();
    void ReleaseModels();
    int CreateAlternateModel();
    void ReleaseAlternateModel();
    void SetModelsVisible(int visible);
    void UpdateModelShadows();

    // The drive controls of one frame: input, the body's velocity along its heading (its sign
    // counts), the speed ratio, the frame time, the profile's TurnAngle, and the ramp and
    // free-look yaw before it.
    static tagDriveOutput ComputeControl(const tagDriveInput& in, float forwardVelocity, float speedRatio, float dt,
                                         float turnAngle, float ramp, float freeLookYaw);
    // The chassis up vector turned towards a ground normal over a frame.
    static void TiltTowards(float up[3], const float groundNormal[3], float dt);
    // The engine loop's frequency at a speed ratio for a base frequency.
    static unsigned EngineFrequency(unsigned base, float speedRatio);

    int GetSteering() const { return steering; }
    void SetSteering(int value) { steering = value; }
    void SetFreeLookYaw(float degrees) { freeLookYaw = degrees; }
    float GetFreeLookYaw() const { return freeLookYaw; }
    const float* GetUp() const { return up; }
    float GetSuspensionDrop(int wheel) const { return drops[wheel]; }
    float GetSpinAngle(int wheel) const { return spin[wheel]; }
    float GetSteerAngle() const { return steerAngle; }
    float GetHeadYaw() const { return headYaw; }
    COrvelModelInstance* GetWheel(int wheel) const { return wheels[wheel]; }
    COrvelModelInstance* GetAlternateModel() const { return alternate; }
    int GetLoopChild() const { return loopChild; }
    int GetSmokeChild() const { return smokeChild; }
    const float* GetSeatOffset() const { return seatOffset; }
    // Collision queries taken and released by the last UpdatePhysics.
    int GetLastQueries() const { return lastQueries; }
    int GetLastReleases() const { return lastReleases; }

protected:
    static tagDriveInput ReadDriveInput();   // needs g_pGame
    bool IsDriven() const;
    // The owner sits down in this holder with its movement record, at a point.
    void SeatOwner(const float point[3]);
    void PlaceWheels(CCollisionQueryResult* result, const float m[9]);
    // Sets the position on the ground under it, in up to two passes; where no ground lies
    // below, an idle one goes to the terrain height and a held one keeps its height. The ground
    // normal goes to n; the query is returned for the caller to release.
    CCollisionQueryResult* SettleOnGround(bool held, float n[3]);
    // The model orientation at the heading, with the chassis up vector tilted towards the
    // ground normal n over the frame.
    void TiltOrientation(const float n[3], float m[9]);
    void ReleaseQuery(CCollisionQueryResult*& result);   // counted in the last releases
    virtual int EnterEffects() { return CVehicle::OnEnter(); }
    int ModelDesc(const char* file, COrvelModelInstance** out);

    COrvelModelInstance* alternate = nullptr;
    COrvelModelInstance* wheels[WHEEL_COUNT] = {};
    COrvelSkeleton* modelSkeleton = nullptr;
    float up[3] = {0.0f, 1.0f, 0.0f};
    float seatOffset[3] = {0.0f, 0.0f, 0.0f};
    float drops[WHEEL_COUNT] = {};
    float spin[WHEEL_COUNT] = {};
    float steerAngle = 0.0f;
    int loopChild = -1;
    int smokeChild = -1;
    int steering = STEER_NONE;
    int occupied = 0;
    COrvelResource* bodyAnims[6] = {};
    tagBoneMap* bodyMaps[6] = {};
    float sitFrame = 0.0f;
    float headYaw = 0.0f;
    float nextNoiseTime = 0.0f;
    float freeLookYaw = 0.0f;
    int lastQueries = 0, lastReleases = 0;
};
