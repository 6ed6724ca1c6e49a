#pragma once
#include <string>
#include "ui/ModelView.h"

class COrvelResource;
class COrvelSkeleton;
struct tagBoneMap;

// A hunter model playing a skeletal animation in a loop (the walk cycle), or the first pose
// of it held still (the locker's standing hunter).
class CHunterModelView : public CModelView {
public:
    explicit CHunterModelView(CControlManager* container) : CModelView(container) {}
    ~CHunterModelView() override { CHunterModelView::ReleaseResources(); }

    void Draw() override;
    void ReleaseResources() override;
    // The same file at the same scale does nothing; otherwise the model and its animation
    // are loaded anew.
    int LoadModel(const char* file, float scale) override;

    void SetAnimationFile(const char* file) { animationFile = file ? file : ""; }
    int LoadAnimation();     // 1 when the model's skeleton took the animation
    void UnloadAnimation();
    void SetFlag() { frozen = 1; }   // holds the pose

    float GetAnimationTime() const { return animationTime; }
    void SetAnimationTime(float frames) { animationTime = frames; }
    // The frames and blend of the last pose (-1 before any).
    void GetLastPose(int* frameA, int* frameB, float* blend) const;

    static constexpr float FRAMES_PER_SECOND = 30.0f;

private:
    int animationResource = -1;
    float animationTime = 0.0f;
    std::string animationFile;
    COrvelResource* animationObject = nullptr;
    tagBoneMap* animation = nullptr;
    COrvelSkeleton* skeleton = nullptr;
    int frozen = 0;
    int lastFrameA = -1, lastFrameB = -1;
    float lastBlend = 0.0f;
};
