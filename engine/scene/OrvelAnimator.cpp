#include "engine/OrvelAnimator.h"
#include <cmath>
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/scene/ModelData.h"
#include "engine/scene/SceneMath.h"

using namespace scenemath;

namespace {
bool Finite(const float* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// The box of the posed parts, corner by corner: each part's own 8 box corners, posed.
bool PlainBox(const CModelData& model, COrvelSkeleton& skeleton, float mn[3], float mx[3]) {
    bool any = false;
    for (const auto& p : model.parts) {
        for (int c = 0; c < 8; ++c) {
            const float v[3] = {(c & 2) ? p.boxMax[0] : p.boxMin[0], (c & 1) ? p.boxMin[1] : p.boxMax[1], (c & 4) ? p.boxMax[2] : p.boxMin[2]};
            float w[3];
            skeleton.PosePoint(p.bone, v, w);
            for (int k = 0; k < 3; ++k) {
                if (!any || w[k] < mn[k]) mn[k] = w[k];
                if (!any || w[k] > mx[k]) mx[k] = w[k];
            }
            any = true;
        }
    }
    return any;
}

// The same box axis by axis. A posed coordinate is ((t0 + t1) + t2) + position, where t_j =
// (corner_j - joint_j) * matrix entry depends on corner coordinate j alone, and rounded sums
// and products never reverse an order: its lowest value over the 8 corners is the same sum
// of each term's lowest, bit for bit - one of the corners' own values. Answers false (the
// plain way must be taken) where that may not hold: a value that is not finite, or a zero
// (whose sign the plain way takes from whichever corner came first).
bool AxisBox(const CModelData& model, COrvelSkeleton& skeleton, float mn[3], float mx[3]) {
    const int bones = static_cast<int>(model.bones.size());
    bool any = false;
    for (const auto& p : model.parts) {
        float lo[3], hi[3];
        if (p.bone < 0 || p.bone >= bones) {
            // Not posed: the corners as they are.
            for (int k = 0; k < 3; ++k) {
                if (!std::isfinite(p.boxMin[k]) || !std::isfinite(p.boxMax[k])) return false;
                lo[k] = p.boxMin[k] < p.boxMax[k] ? p.boxMin[k] : p.boxMax[k];
                hi[k] = p.boxMin[k] < p.boxMax[k] ? p.boxMax[k] : p.boxMin[k];
            }
        } else {
            const float* m = skeleton.GetBoneMatrix(p.bone);
            const float* at = skeleton.GetBonePosition(p.bone);
            const float* rest = model.bones[p.bone].rest;
            float a[3], b[3];
            Sub3(p.boxMin, rest, a);
            Sub3(p.boxMax, rest, b);
            // Finite inputs: a term that overflows still reaches a sum, which then is not finite.
            if (!Finite(m, 9) || !Finite(at, 3) || !Finite(a, 3) || !Finite(b, 3)) return false;
            for (int k = 0; k < 3; ++k) {
                float tl[3], th[3];
                for (int j = 0; j < 3; ++j) {
                    const float ta = a[j] * m[j * 3 + k], tb = b[j] * m[j * 3 + k];
                    tl[j] = ta < tb ? ta : tb;
                    th[j] = ta < tb ? tb : ta;
                }
                lo[k] = tl[0] + tl[1] + tl[2] + at[k];
                hi[k] = th[0] + th[1] + th[2] + at[k];
            }
        }
        for (int k = 0; k < 3; ++k) {
            if (!any || lo[k] < mn[k]) mn[k] = lo[k];
            if (!any || hi[k] > mx[k]) mx[k] = hi[k];
        }
        any = true;
    }
    if (!any) return false;
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(mn[k]) || !std::isfinite(mx[k]) || mn[k] == 0.0f || mx[k] == 0.0f) return false;
    return true;
}
}  // namespace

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
    float mn[3] = {0, 0, 0}, mx[3] = {0, 0, 0};
    const bool any = AxisBox(*model, *skeleton, mn, mx) || PlainBox(*model, *skeleton, mn, mx);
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
