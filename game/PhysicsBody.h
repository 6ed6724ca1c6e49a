#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include "engine/CollisionQueryResult.h"
#include "game/FPSPhysics.h"

class CFPSPhysics;
class CCollisionQueryResult;

// Control channels of a body (CPhysicsBody::GetControl / SetControl).
enum : int {
    PHYS_FORWARD = 0,   // + forward component of the wished direction
    PHYS_BACKWARD,      // - forward component
    PHYS_LEFT,          // - right component
    PHYS_RIGHT,         // + right component
    PHYS_JUMP,          // non-zero = pressed; a jump starts on the press edge
    PHYS_CROUCH,        // non-zero = crouch down
    PHYS_SPEED,         // fraction of the maximum speed wished
    PHYS_TURN,          // yaw -= value x 0.25 degrees per frame (the world spreads it over the frame's steps)
    PHYS_LOOK,          // pitch += value x 0.25 degrees per frame
    PHYS_UP,            // free moving bodies only
    PHYS_DOWN,
    PHYS_CHANNEL_COUNT = 11,
};

// The movement parameters of a body: 41 values of 32 bits, copied in and out as a whole.
// A new block holds the defaults (SetDefaults).
struct CPhysicsState {
    float position[3];        // start position (the eye point)
    float heading;            // start heading, degrees
    float minPitch;
    float maxPitch;
    float radius;
    float eyeHeight;          // eye point above the feet
    float headRoom;           // space needed above the eye (ceiling test)
    float stepHeight;         // highest ledge climbed; also the height of the lower wall test
    float maxSpeed;           // units per second at speed factor 1
    float crouchSpeedFactor;
    int32_t crouchLowersEye;
    float acceleration;
    float friction;           // per second
    int32_t slideOnSlopes;    // slides down ground steeper than 27 degrees
    float jumpSpeed;
    float gravityScale;
    float eyeOffset;
    float stepRate;           // walk cycles per second at full speed
    float swayBase, swayBySpeed, swayByCrouch;   // eye roll amplitudes, degrees
    float bobBase, bobBySpeed, bobByCrouch;      // head bob amplitudes, units
    float landingRecovery;    // per second
    float landingDip;         // units
    int32_t queryModel;       // first integer of the collision box query
    int32_t queryFlag;        // second integer of the collision box query
    int32_t frozen;           // the step does nothing
    int32_t freeMoving;       // controls act off the ground; up and down move; friction in the air
    int32_t gravity;          // vertical motion from the jump and fall speeds, not the velocity
    int32_t snapToGround;     // pulled down onto any floor below
    int32_t driven;           // control channels ignored (replicas, bodies moved by others)
    int32_t noCollision;
    int32_t avoidDeepWater;
    float maxWaterDepth;
    float spare[3];           // not read by the physics

    CPhysicsState() { SetDefaults(); }
    void SetDefaults();
};
static_assert(sizeof(CPhysicsState) == 41 * 4, "the movement block is 41 values of 32 bits");

// An agent's movement body: a vertical line from the feet to the eye point with a radius,
// steered by the control channels, stepped by the physics world on its fixed time step.
class CPhysicsBody {
public:
    explicit CPhysicsBody(CFPSPhysics* world);
    ~CPhysicsBody();
    CPhysicsBody(const CPhysicsBody&) = delete;
    CPhysicsBody& operator=(const CPhysicsBody&) = delete;

    void Reset();   // the initial values; the parameters stay

    // Parameters.
    void SetState(const CPhysicsState& state);   // also takes position and heading from it
    void CopyState(CPhysicsState* out) const;
    CPhysicsState* GetState() { return &state; }
    const CPhysicsState* GetState() const { return &state; }
    void SaveState() { savedState = state; }
    void RestoreState() { state = savedState; }
    float* GetStateVector() { return &state.bobByCrouch; }   // bob by crouch, landing recovery, landing dip

    // Motion.
    const float* GetPosition() const { return position; }
    void SetPosition(const float p[3]);
    const float* GetVelocity() const { return velocity; }
    void SetVelocity(const float v[3]);
    void ClearVelocity();
    float GetYaw() const { return yaw; }
    void SetYaw(float value) { yaw = value; }
    float GetPitch() const { return pitch; }
    void SetPitch(float value) { pitch = value; }
    int IsOnGround() const { return onGround; }
    const float* GetGroundNormal() const { return groundNormal; }
    int IsCrouched() const { return crouchAmount != 0.0f ? 1 : 0; }
    float GetCrouchAmount() const { return crouchAmount; }
    int IsJumping() const { return jumping; }
    float GetFallSpeed() const { return fallSpeed; }
    float GetJumpSpeed() const { return jumpSpeedNow; }
    float GetLandingAmount() const { return landingAmount; }
    float GetWalkPhase() const { return walkPhase; }
    const float* GetSlopePush() const { return slopePush; }

    // Eye (the hunter's cameras).
    float* GetEyePosition() { return eyePosition; }
    float* GetEyeOrientation() { return eyeOrientation; }
    void SetEyeOffset(const float p[3]);
    void SetEyeOrientation(const float m[9]);
    // The eye point and view of a seated body: a frozen body is not stepped, so it keeps them.
    void SetSeatOffset(const float p[3]) { SetEyeOffset(p); }
    void SetSeatOrientation(const float m[9]) { SetEyeOrientation(m); }

    float* GetPushDirection() { return pushDirection; }
    void SetPushDirection(const float d[3]);

    float GetControl(int channel) const;
    void SetControl(int channel, float value);
    void ClearControls();

    void SetId(int value) { id = value; }
    int GetId() const { return id; }
    void SetOwnerId(int value) { ownerId = value; }
    int GetOwnerId() const { return ownerId; }
    CFPSPhysics* GetWorld() const { return world; }

    // What the last step ran into.
    int IsWorldEdgeHit() const { return worldEdgeHit; }
    int IsDeepWaterHit() const { return deepWaterHit; }
    int IsStuck() const { return stuck; }
    const float* GetStuckPoint() const { return stuckPoint; }
    int IsCeilingHit() const { return ceilingHit; }
    // The last step left the body exactly as it was: further steps are skipped while nothing
    // changes (its values, the controls, the parameters, the ground under it).
    int IsAtRest() const { return resting ? 1 : 0; }

    int Step(float frameTime);   // one step with the whole turn; always 1
    // One step of the world's fixed step, turning by turnShare of the turn and look channels
    // (a frame's turn spread over its steps). Always 1.
    int Step(float stepTime, float turnShare);
    // Heading and pitch only, by share of the channels: a frame that runs no step still turns.
    void Turn(float share);
    // What is drawn: between the places before and after the last step, fraction 0..1 of the
    // way. A step or SetPosition (a jump to a place) puts it on the body's own place.
    void Interpolate(float fraction);
    const float* GetDrawnPosition() const { return drawnPosition; }
    const float* GetDrawnEyePosition() const { return drawnEye; }
    // The next piece of a frame: at most 1/30 s; remaining shrinks by it. 0 when nothing is left.
    static float NextSubStep(float* remaining);

    // Collision: one box query per step, a collide-and-slide loop and a bisection trace.
    void QueryCollision(float frameTime);
    int MoveAndSlide(float time);
    int TraceMove(float pos[3], float radius, const float vel[3], float time, float normalOut[3], float pointOut[3],
                  float* usedOut);
    void ReleaseQuery();
    CCollisionQueryResult* GetQuery() const { return query; }
    // Off: every move runs all its passes (the plain walk the shortcuts are tested against).
    static void SetMoveShortcuts(bool on);
    // Off: no body comes to rest, every step is run (the plain walk the replays are tested against).
    static void SetRestShortcuts(bool on);

private:
    void MarkDrawnHere();   // no interpolation across a jump to a new place

    // Everything a step reads besides the level: its parameters, the world's limits, the step's
    // time and turn share, and the motion values (position .. slopePush, kept together in that
    // order; the four vectors after them, previousPosition .. drawnEye, are only written by a
    // step, from the places it starts and ends at).
    // A body whose step gives back the values it started from, or those of the step before (a
    // height that swaps between two neighbouring floats as the body is pressed down and stood up
    // again), is at rest: on the same ground the steps repeat, so they are replayed, not run.
    // The parameters and limits are the same at a step's end as at its start (a step never
    // writes them), so they are kept once, for the last step taken, not in every record.
    static constexpr int kMotionValues = 56;
    struct tagStepRecord {
        float stepTime;
        float turnShare;
        unsigned char motion[kMotionValues * 4];
    };
    struct tagStepParams {
        CPhysicsState state;
        CPhysicsLimits limits;
    };
    // One step of a cycle at rest: what it starts from, what it leaves, the box it asked.
    struct tagRestStep {
        tagStepRecord from;
        tagStepRecord to;
        float box[6];
        CCollisionQueryResult* ground = nullptr;
    };
    void TakeStepRecord(tagStepRecord* out, float stepTime, float turnShare) const;
    // Whether the parameters and limits are those of the last step taken; they are kept as that.
    bool SameParams();
    static bool SameRecord(const tagStepRecord& a, const tagStepRecord& b);
    static bool SameGround(const CCollisionQueryResult* a, const CCollisionQueryResult* b);
    void Wake();
    void ForgetLastStep();
    // Lets go of a held query unless another holder (the query, a step slot, a rest step) has it too.
    void DropGround(CCollisionQueryResult** held);

    int id = -1;
    int ownerId = -1;
    CFPSPhysics* world;
    CPhysicsState state;
    CPhysicsState savedState;
    CCollisionQueryResult* query = nullptr;
    float queryBox[6] = {0, 0, 0, 0, 0, 0};
    // The level's triangles in a box grown around the step's, gathered once a frame while the
    // body's boxes stay inside it (the level changes only between frames): each step's query
    // is cut from it.
    CCollisionArea area;
    unsigned int areaFrame = 0;
    // The last step run (kept to find a cycle of two), and at rest the cycle's steps, the next
    // one to replay, and the frame of the world in which their ground was last compared with
    // the level's.
    tagStepParams stepParams;   // those of the last step taken (run or replayed), when paramsKept
    bool paramsKept = false;
    tagRestStep stepSlots[2];   // the last step run, in stepSlots[lastSlot], and room for the next
    int lastSlot = 0;
    int lastStepKept = 0;
    unsigned int lastStepFrame = 0;
    int resting = 0;   // 0, or the steps in the cycle (1 or 2)
    int restNext = 0;
    unsigned int restFrame = 0;
    tagRestStep restSteps[2];
    float position[3];
    float velocity[3];
    float yaw;
    float pitch;
    float fallSpeed;
    float jumpSpeedNow;
    int onGround;
    int wasOnGround;
    float landingAmount;
    int jumping;
    int jumpHeld;
    float groundNormal[3];
    float walkPhase;
    float crouchAmount;
    int stuck;
    float stuckPoint[3];
    int ceilingHit;
    float pushDirection[3];
    float eyePosition[3];
    float eyeOrientation[9];
    float controls[PHYS_CHANNEL_COUNT];
    int worldEdgeHit;
    int deepWaterHit;
    float slopePush[3];
    float previousPosition[3];   // before the last step
    float previousEye[3];
    float drawnPosition[3];
    float drawnEye[3];

    // The query made ready for the floor and ceiling tests of every pass of a move (its
    // triangles for vertical rays), and the walls a move can meet, with their heights.
    struct tagWallTriangle {
        tagWallTriangle() {}   // the list is grown once, then written in place
        const float* v;   // 9 values
        const float* m;   // the normal
        float low, high;  // lowest and highest vertex (the whole line when either is not a number)
    };
    void PrepareQuery();
    void ForgetPreparedQuery();
    CCollisionQueryResult* preparedFor = nullptr;
    CVerticalRays queryRays;
    uint64_t raysPicked = 0;   // the area's number for the cut queryRays were last prepared for; 0 none
    CCollisionQueryResult* raysQuery = nullptr;   // that cut
    std::vector<tagWallTriangle> moveWalls;   // the first moveWallCount are in use
    size_t moveWallCount = 0;
    // DegreesToUVN(0, -headingYaw, 0) while headingKept.
    const float* HeadingFrame();       // of the yaw now
    void EyeFrame(float sway);         // eyeOrientation: DegreesToUVN(pitch, -yaw, sway)
    bool headingKept = false;
    float headingYaw = 0.0f;
    float heading[9] = {};
};

// out = in - d x normal, d = in . normal, scaled by overbounce when negative, divided when not.
void ClipVelocity(const float in[3], const float normal[3], float out[3], float overbounce);
// Slows the horizontal speed by friction per second; the whole velocity is scaled.
void ApplyFriction(float velocity[3], float friction, float dt);
// Speeds up along direction toward the wished speed, never past it.
void Accelerate(float velocity[3], const float direction[3], float wishedSpeed, float acceleration, float dt);
