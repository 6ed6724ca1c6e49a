#pragma once

class CGame;
class COrvelModelInstance;
class COrvelSkeleton;
class COrvelRaycaster;
class CPhysicsBody;
struct CPhysicsState;

// Agent types (CAgent::GetType).
enum : int { AGENT_BASE = 0, AGENT_ANIMAL = 1, AGENT_HUNTER = 2, AGENT_BIRD = 3, AGENT_FISH = 4, AGENT_DUCK = 5, AGENT_TYPE_COUNT = 6 };
extern const char* const AGENT_TYPE_NAMES[AGENT_TYPE_COUNT];

// The base of every animal and hunter: one model in the scene and one movement body in the
// physics world. The registry (CGame) owns agents and drives them through the virtual
// operations below, in this order of slots.
class CAgent {
public:
    CAgent() = default;
    CAgent(const CAgent&) = delete;
    CAgent& operator=(const CAgent&) = delete;

    virtual void UpdateOrientation();   // places and orients the model on the body
    // Off: the agents' steps and lookups work everything out the plain way (for tests that
    // compare the shortcuts with it).
    static void SetShortcuts(bool on);
    static bool Shortcuts();
    virtual ~CAgent();                  // releases model and body
    // position may be null (a hit reported over the network); area 12 looks the bone up.
    virtual void Hit(const float* position, float damage, float distance, CAgent* shooter, int area);
    virtual int IsDead() { return 0; }
    // The type at a depth of the class tree: negative the most derived, 1 animal or hunter.
    virtual int GetType(int level) { (void)level; return AGENT_BASE; }
    virtual const char* GetTypeName();
    virtual int Create(const CPhysicsState& state, const char* modelFile);   // 1, or 0 at the first failing step
    virtual void Release();                     // safe twice
    virtual void AdvanceTime(float frameTime);
    virtual int UpdateBeforePhysics() { return 1; }
    virtual int UpdateAfterPhysics();           // speed, then the model on the body
    virtual int DrawHUD() { return 1; }
    virtual float GetMoverRadius(int flag) { (void)flag; return 0.0f; }
    virtual float GetNoiseFactor(int flag) { (void)flag; return 1.0f; }
    virtual float GetScentFactor() { return 0.0f; }
    virtual void PostRender() {}

    void UpdateSpeed();
    void UpdateVisibility();
    void UpdateWaterSplash(int force);
    void AddHurtMark(COrvelRaycaster* hit, const char* texture);   // texture null: the common hurt mark
    void PredictPosition(float out[3], float seconds) const;

    int GetId() const { return id; }
    void SetId(int value) { id = value; }
    int GetRemoteId() const { return remoteId; }
    void SetRemoteId(int value) { remoteId = value; }
    CPhysicsBody* GetBody() const { return body; }
    int GetBodyId() const { return bodyId; }
    COrvelSkeleton* GetSkeleton() const { return skeleton; }
    COrvelModelInstance* GetModelInstance() const { return modelInstance; }
    int GetModelHandle() const { return modelHandle; }
    float GetMoveSpeed() const { return speed; }
    float GetSpeedRatio() const { return speedRatio; }
    float GetClock() const { return clock; }
    float GetFrameTime() const { return frameTime; }
    int IsRemote() const { return remote; }
    void SetRemote(int value) { remote = value; }
    int GetServerSide() const { return serverSide; }
    void SetServerSide(int value) { serverSide = value; }
    // The registry holding the agent (set by CGame::AddAgent), told when its body or model changes.
    void SetRegistry(CGame* game) { registry = game; }
    int IsVisible() const { return visible; }
    float GetRoll() const { return roll; }
    void SetRoll(float value) { roll = value; }
    const float* GetUpAxis() const { return upAxis; }

    // Model placement, from the animal profiles.
    void SetAlignToGround(int value) { alignToGround = value; }
    int GetAlignToGround() const { return alignToGround; }
    void SetModelOffsets(float height, float forward, float side) {
        heightOffset = height;
        forwardOffset = forward;
        sideOffset = side;
    }
    void SetGroundAlignFactor(float value) { groundAlignFactor = value; }

protected:
    int id = -1;
    int remoteId = -1;
    float clock = 0.0f;
    float frameTime = 0.0f;
    COrvelModelInstance* modelInstance = nullptr;
    int modelHandle = -1;
    COrvelSkeleton* skeleton = nullptr;
    CPhysicsBody* body = nullptr;
    int bodyId = -1;
    float speed = 0.0f;
    float previousSpeed = 0.0f;
    float speedRatio = 0.0f;
    float previousSpeedRatio = 0.0f;
    int serverSide = 2;
    float roll = 0.0f;
    int alignToGround = 0;
    float upAxis[3] = {0.0f, 1.0f, 0.0f};
    float heightOffset = 0.0f;
    float forwardOffset = 0.0f;
    float sideOffset = 0.0f;
    float groundAlignFactor = 1.0f;
    float nextSplashTime = 0.0f;
    int visible = 0;
    int remote = 0;

private:
    void TellRegistry();
    CGame* registry = nullptr;

    // Everything UpdateOrientation reads, to tell when its answer cannot have changed.
    struct tagPoseInputs {
        float scale, yaw, groundNormal[3], upAxis[3], frameTime, groundAlignFactor, roll, drawn[3], eyeHeight,
            lowest, heightOffset, forwardOffset, sideOffset;
        int alignToGround, onGround;
    };
    bool PoseUnchanged(const tagPoseInputs& inputs);
    tagPoseInputs lastPose = {};
    float lastOrientation[9] = {};
    float lastPosition[3] = {};
    bool havePose = false;

    static constexpr int SPLASH_COUNT = 4;
    int splashes[SPLASH_COUNT] = {-1, -1, -1, -1};   // the agent's latest splash models
    int nextSplash = 0;
};

// Turns m by degrees about its own forward row (row 2), keeping it a rotation.
void RollAboutForward(float m[9], float degrees);
