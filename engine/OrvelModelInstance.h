#pragma once
#include <cstddef>
#include <string>
#include <vector>

class CTextFile;
class CModelCallback;
class COrvelResource;
class COrvelSkeleton;
class COrvelTerrain;
class COrvelAnimator;
class CSceneSystem;
struct tagPosedTriangles;

// What an instance is (GetKind).
enum EInstanceKind : int {
    KIND_MODEL = 1,       // a .j3d model
    KIND_LEVEL = 2,       // the level scene (component 0 is its terrain)
    KIND_SOUND = 3,       // a positional sound; a one-shot vanishes when it has played
    KIND_PARTICLES = 4,   // a .par effect; one with a lifetime vanishes when done
    KIND_LAYER = 5,       // a .lay decal or cloud layer
    KIND_RENDERFX = 6,
    KIND_FOG = 7,
    KIND_WATER = 8,       // a water area of a level (child i = water area i)
    KIND_LIGHT = 9,       // a light of a level (COrvelTerrain::GetLight)
    KIND_GROUP = 10,      // a plain holder of children
    KIND_EXTRAS = 19,     // a level's optional detail layer, removed at the lowest detail preset
};

// A model node as GetNodePosition gives it: world position, direction and up.
struct tagNodeRecord {
    int index = -1;
    float pos[3] = {0, 0, 0};
    float dir[3] = {0, 0, 1};
    float up[3] = {0, 1, 0};
    float radius = 0;
};

// A camera held by a model, in world space.
struct tagModelCamera {
    char name[32] = {0};
    float pos[3] = {0, 0, 0};
    float orient[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};   // rows right, up, forward
    float fov = 60.0f;
};

// A placed model, sound, effect, level scene, water area or light. Getters on world
// space answer for the instance as it stands now: a child follows its parent's node.
class COrvelModelInstance {
public:
    // Identity.
    void* GetComponent(int index);            // 0: COrvelSkeleton* of a model, COrvelTerrain* of a level
    COrvelSkeleton* GetSkeleton() { return skeleton; }
    COrvelTerrain* GetTerrain() { return terrain; }
    int GetModelHandle() const { return handle; }
    int GetModelId() const;                   // the file's resource handle
    const char* GetFileName() const { return fileName.c_str(); }
    int GetKind() const { return kind; }

    // Placement. Rows of the orientation may carry a scale.
    int GetPosition(float out[3]);            // world; 1 on success
    void SetPosition(const float pos[3]);
    void GetOrientation(float out[9]);
    void SetOrientation(const float m[9]);
    // SetOrientation then SetPosition, in one call: a top-level model is entered in its
    // scene's grid here, while it is at hand, rather than at the next query.
    void SetPlacement(const float m[9], const float pos[3]);
    void GetScale(float* out);
    void SetScale(float scale);               // a sound's volume (0..1); a weather effect's intensity
    float GetScale() const { return scale; }
    void SetAlpha(float alpha);               // 0 hides the instance
    float GetAlpha() const { return alpha; }
    int IsVisible() const { return visible; } // drawn in the last rendered frame
    int IsDynamic() const { return dynamic; }
    int GetBoundingRadius(float* out);        // world units, scale included; 1 on success
    float GetBoundingRadius();

    // Text properties ("DYNAMIC_OBJS", "@target", ...). out gets FastAlloc blocks.
    int GetProperty(const char* name, CTextFile* out);

    // Nodes. index may be null.
    int GetNodePosition(const char* name, tagNodeRecord* out, int* index = nullptr);
    int GetNodePosition(const char* name, float pos[3], int* index);
    int GetNodePosition(const char* name, std::nullptr_t, int* index) { return GetNodePosition(name, static_cast<tagNodeRecord*>(nullptr), index); }
    int GetNodeCount() const;
    const char* GetNodeName(int i, float pos[3] = nullptr, float* radius = nullptr);   // world position

    // Children: a file loaded as an object that follows a node (-1: the origin).
    int AttachChild(const char* file, int node, int flags);   // child index >= 0, negative on failure
    COrvelModelInstance* GetChild(int index);                 // null once gone
    void DetachChild(int index);                              // by child index; releases it, callback included
    int GetChildCount() const { return static_cast<int>(children.size()); }   // slots, some may be empty
    COrvelModelInstance* GetFirstChild();
    COrvelModelInstance* GetNextChild();
    COrvelModelInstance* GetOwnerInstance() { return parent; }

    // Callback: the instance owns it.
    void SetCallback(CModelCallback* callback);
    CModelCallback* GetCallback() { return callback; }

    // Box corners of the current pose (COrvelAnimator).
    COrvelAnimator* GetAnimator(int flag = 0);

    // The model's own named animations (ranges of its timeline).
    void SetAnimation(const char* name);      // the one playing again is left running
    void GetAnimationRange(int* first, int* last, int* third);
    void SetAnimationSpeed(float speed);      // frames per second relative to the file rate; 0 = posed by hand
    void SetAnimationTime(float frame);       // frame within the range
    float GetAnimationTime() const { return animTime; }
    int GetAnimationFrameCount();
    int IsAnimationPlaying();                 // 0 once a range played to its end

    // Lines and effects.
    void SetTargetMode(int mode) { targetMode = mode; }
    void SetTargetPoint(const float p[3]);
    void SetEndPoint(const float p[3]);
    void SetFlag64(int on) { flag64 = on; }
    void SetFlag9(int on) { flag9 = on; }
    int GetTargetMode() const { return targetMode; }
    const float* GetTargetPoint() const { return targetPoint; }
    const float* GetEndPoint() const { return endPoint; }
    int HasEndPoint() const { return hasEndPoint; }   // SetEndPoint was called

    // Sounds.
    void SetSoundFrequency(unsigned int hz);
    int GetPlaybackChannel() const { return channel; }

    // Water areas and lights.
    float GetSurfaceHeight() const { return surfaceHeight; }
    float GetGlareStrength() const { return glare; }
    void GetLightColour(float* r, float* g, float* b, float* intensity);

    // Cameras of a model (menu background).
    int GetCameraCount() const;
    const tagModelCamera* GetCamera(int index);   // 1 is the first camera when indices start there

    // Engine side (renderer and scene system).
    COrvelResource* GetResource() const { return resource; }
    int GetSceneId() const { return sceneId; }
    int GetParentNode() const { return parentNode; }
    int GetAttachFlags() const { return attachFlags; }
    void SetVisibleFlag(int on) { visible = on; }
    // World transform: v_world = v_model x m + t.
    void GetWorldTransform(float m[9], float t[3]);
    float GetAge() const;                     // seconds since placed
    int GetShadowFlag() const { return shadow; }
    void SetShadowFlag(int on) { shadow = on; }
    int IsFinished() const { return finished; }
    void SetSunState(const float colour[3], float intensity, float glareStrength) {
        for (int i = 0; i < 3; ++i) lightColour[i] = colour[i];
        lightColour[3] = intensity;
        glare = glareStrength;
    }
    int IsTerrainObject() const { return terrainObject; }

private:
    friend class CSceneSystem;
    COrvelModelInstance() = default;
    ~COrvelModelInstance();
    COrvelModelInstance(const COrvelModelInstance&) = delete;
    COrvelModelInstance& operator=(const COrvelModelInstance&) = delete;
    void ComputeWorld(float m[9], float t[3]);
    // The world transform in a given parent frame (what ParentFrame answers).
    void WorldIn(const float fm[9], const float ft[3], float m[9], float t[3]) const;
    // ParentFrame is the parent's own world transform (no node to follow).
    bool FollowsParentFrame() const;
    void ParentFrame(float m[9], float t[3]);   // the frame this instance's local placement lives in
    void AdvanceAnimation(float dt);

    CSceneSystem* system = nullptr;
    int handle = -1;
    int kind = KIND_MODEL;
    int sceneId = 0;
    std::string fileName;
    COrvelResource* resource = nullptr;
    COrvelSkeleton* skeleton = nullptr;
    COrvelTerrain* terrain = nullptr;
    COrvelAnimator* animator = nullptr;
    CModelCallback* callback = nullptr;
    COrvelModelInstance* parent = nullptr;
    int parentNode = -1;
    int attachFlags = 0;
    std::vector<COrvelModelInstance*> children;
    int childWalk = 0;
    int dead = 0;
    int finished = 0;
    int terrainObject = 0;

    float pos[3] = {0, 0, 0};
    float orient[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float scale = 1.0f;
    float alpha = 1.0f;
    int visible = 0;
    int dynamic = 0;
    int shadow = 1;
    double placedAt = 0.0;

    // Own animation.
    int animRange = -1;
    float animTime = 0.0f;
    float animSpeed = 1.0f;
    int animPlaying = 0;

    int targetMode = 0;
    float targetPoint[3] = {0, 0, 0};
    float endPoint[3] = {0, 0, 0};
    int hasEndPoint = 0;
    int flag64 = 0, flag9 = 0;

    // Sound.
    int soundId = -1;
    int channel = -1;
    int soundStarted = 0;
    int soundLoop = 0;
    unsigned int frequency = 0;
    double soundEnd = 0.0;

    // Effects with a lifetime.
    float lifetime = 0.0f;

    float surfaceHeight = 0.0f;
    float glare = 0.0f;
    float lightColour[4] = {1, 1, 1, 1};
    std::vector<tagModelCamera> cameras;
    std::vector<std::string> ownProperties;   // name, value pairs (water areas, marks)
    tagPosedTriangles* posed = nullptr;   // the scene's world-space collision triangles, kept
};
