#include "engine/OrvelAnimator.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/scene/ModelData.h"
#include "engine/scene/SceneMath.h"

using namespace scenemath;

void COrvelAnimator::Update() {
    const COrvelResource* r = instance ? instance->GetResource() : nullptr;
    const CModelData* model = r ? r->GetModel() : nullptr;
    COrvelSkeleton* skeleton = instance ? instance->GetSkeleton() : nullptr;
    if (!model) {
        for (auto& c : corners) Set3(c, 0, 0, 0);
        valid = 1;
        return;
    }
    if (!skeleton || model->bones.empty()) {
        for (int i = 0; i < 8; ++i) Copy3(model->corners[i], corners[i]);
        valid = 1;
        return;
    }
    skeleton->UpdatePose();
    if (valid && serial == skeleton->GetPoseSerial()) return;
    // The box of the posed parts: each part's own box corners, posed.
    bool any = false;
    float mn[3] = {0, 0, 0}, mx[3] = {0, 0, 0};
    for (const auto& p : model->parts) {
        for (int c = 0; c < 8; ++c) {
            const float v[3] = {(c & 2) ? p.boxMax[0] : p.boxMin[0], (c & 1) ? p.boxMin[1] : p.boxMax[1], (c & 4) ? p.boxMax[2] : p.boxMin[2]};
            float w[3];
            skeleton->PosePoint(p.bone, v, w);
            for (int k = 0; k < 3; ++k) {
                if (!any || w[k] < mn[k]) mn[k] = w[k];
                if (!any || w[k] > mx[k]) mx[k] = w[k];
            }
            any = true;
        }
    }
    if (!any) {
        for (int i = 0; i < 8; ++i) Copy3(model->corners[i], corners[i]);
    } else {
        for (int c = 0; c < 8; ++c) {
            corners[c][0] = (c & 2) ? mx[0] : mn[0];
            corners[c][1] = (c & 1) ? mn[1] : mx[1];
            corners[c][2] = (c & 4) ? mx[2] : mn[2];
        }
    }
    serial = skeleton->GetPoseSerial();
    valid = 1;
}

const float* COrvelAnimator::GetCorner(int i) {
    if (i < 0 || i > 7) return nullptr;
    Update();
    return corners[i];
}
