#pragma once
#include <memory>
#include <vector>

class COrvelResource;
class CModelData;
class CSceneSystem;
class COrvelModelInstance;

// A bone map made by COrvelSkeleton::AddAnimation: which bone each track of one animation
// drives, for every instance of one model file. One FastAlloc block; the program frees it
// with FastFree or gives it back with RemoveAnimation.
struct tagBoneMap {
    unsigned int magic;
    unsigned int modelSerial;       // the model data it was made for
    unsigned int animationSerial;   // the animation it was made from
    int trackCount;
    int bones[1];                   // trackCount entries: bone index, or -1 for a track not applied
};

// A decal projected onto a model (ProjectMark), kept in bone space.
struct tagModelMark {
    int bone = -1;
    float pos[3] = {0, 0, 0};      // model rest space
    float dir[3] = {0, 0, 1};
    float size = 1.0f;
    int image = -1;                 // resource handle of the picture
    float alpha = 1.0f;
    int used = 0;
};

// Component 0 of a model instance: the bones of its model and their pose.
// Bones have no rest rotation: a bone's rest frame is the model frame at its joint.
class COrvelSkeleton {
public:
    // mode 0: every bone; mode 2 with a bone name: that bone and its children. Null on failure.
    tagBoneMap* AddAnimation(COrvelResource* animation, int mode, const char* boneName);
    void RemoveAnimation(tagBoneMap* map);
    // Poses the bones of the map from frames a and b (blend 0..1 from a to b), laid over the
    // pose so far by weight. The first layer after an UpdateScene starts from the rest pose.
    // 0 on failure (a map of another model, a wrong animation).
    int PlayAnimation(tagBoneMap* map, COrvelResource* animation, float frameA, float frameB, float blend, float weight);
    // Off: every track's keys are sampled out first, also on a stored frame, the pose is
    // made one float at a time, and the model's own animation finds each track's bone by
    // name every time (the plain ways, for tests that compare them).
    static void SetShortcuts(bool on);

    int FindBone(const char* name) const;               // index, or -1
    int FindNearestBone(const float worldPos[3], int flag);
    const char* GetBoneName(int index) const;           // null out of range
    int GetBoneCount() const;
    const float* GetBonePosition(int index);            // model space, posed; null out of range
    const float* GetBoneMatrix(int index);              // 3x3, posed; null out of range
    void SetBoneRotation(int index, const float m[9]);  // an extra turn this frame (composed)

    void SetShadowFlag(int on);
    void SetShadow(int on) { SetShadowFlag(on); }
    int GetShadowFlag() const;
    void SetTexture(int slot, int textureId);
    int GetTexture(int slot) const;                     // -1: the model's own

    int ProjectMark(const float worldPos[3], float size, const float dir[3], int image, float alpha = 1.0f);
    void RemoveMark(int mark);
    const std::vector<tagModelMark>& GetMarks() const { return marks; }

    // Engine side.
    const CModelData* GetModel() const { return model.get(); }
    // Transforms a rest-pose model-space point (or direction) bound to a bone to the pose.
    void PosePoint(int bone, const float in[3], float out[3]);
    void PoseVector(int bone, const float in[3], float out[3]);
    void UpdatePose();
    unsigned int GetPoseSerial() const { return poseSerial; }
    // Unique to this skeleton's set-up: its model, and so its bones, stay the same while it holds.
    unsigned long long GetSerial() const { return serial; }
    void ApplyTimeline(float frame);   // the model's own animation at a frame

private:
    friend class CSceneSystem;
    friend class COrvelModelInstance;
    friend class COrvelAnimator;
    COrvelSkeleton() = default;
    void Init(COrvelModelInstance* owner, CSceneSystem* sys, std::shared_ptr<const CModelData> data);
    void BeginLayers();
    bool PoseByRows(bool* changed);

    CSceneSystem* system = nullptr;
    COrvelModelInstance* instance = nullptr;
    std::shared_ptr<const CModelData> model;
    std::vector<float> localRot;    // 4 per bone (quaternion x, y, z, w)
    std::vector<float> localMove;   // 3 per bone, added to the rest joint
    std::vector<float> extraRot;    // 9 per bone
    std::vector<unsigned char> hasExtra;
    std::vector<float> worldRot;   // 9 per bone, and one float to spare (PoseByRows reads it)
    std::vector<float> worldPos;   // 3 per bone, and one to spare
    std::vector<int> timelineBones;   // the bone of each track of the model's own animation
    unsigned int layerEpoch = 0xFFFFFFFFu;
    unsigned int extraEpoch = 0xFFFFFFFFu;
    int dirty = 1;
    int posed = 0;   // UpdatePose has run since Init
    unsigned int poseSerial = 1;
    unsigned long long serial = 0;
    int shadow = 1;
    int textures[4] = {-1, -1, -1, -1};
    std::vector<tagModelMark> marks;
};
