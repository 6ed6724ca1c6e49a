#include "engine/OrvelAnimator.h"
#include <cmath>
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/scene/ModelData.h"
#include "engine/scene/SceneMath.h"

using namespace scenemath;

namespace {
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

// The lower and the higher of two terms.
inline void Order(float a, float b, float* lo, float* hi) {
    const bool less = a < b;
    *lo = less ? a : b;
    *hi = less ? b : a;
}

// The same box axis by axis, from the posed bones' rotations (9 floats each) and joints (3).
// A posed coordinate is ((t0 + t1) + t2) + joint, where t_j = (corner_j - rest_j) * matrix
// entry depends on corner coordinate j alone, and rounded sums and products never reverse an
// order: its lowest value over the 8 corners is the same sum of each term's lowest, bit for
// bit - one of the corners' own values. Answers false (the plain way must be taken) where that
// may not hold: a value that is not finite, or a zero (whose sign the plain way takes from
// whichever corner came first).
bool AxisBox(const CModelData& model, const float* rotations, const float* joints, float mn[3], float mx[3]) {
    const int bones = static_cast<int>(model.bones.size());
    bool any = false;
    for (const auto& p : model.parts) {
        float lo[3], hi[3];
        if (p.bone < 0 || p.bone >= bones) {
            // Not posed: the corners as they are.
            for (int k = 0; k < 3; ++k) Order(p.boxMin[k], p.boxMax[k], &lo[k], &hi[k]);
            // A NaN the ternaries above dropped still reaches this sum.
            if (!std::isfinite(p.boxMin[0] + p.boxMin[1] + p.boxMin[2] + p.boxMax[0] + p.boxMax[1] + p.boxMax[2])) return false;
        } else {
            const float* m = rotations + p.bone * 9;
            const float* at = joints + p.bone * 3;
            const float* rest = model.bones[p.bone].rest;
            float a[3], b[3];
            Sub3(p.boxMin, rest, a);
            Sub3(p.boxMax, rest, b);
            // Every input finite (a NaN or an infinity reaches this sum): a term that overflows
            // still reaches a corner's sum, which then is not finite.
            const float all = m[0] + m[1] + m[2] + m[3] + m[4] + m[5] + m[6] + m[7] + m[8] + at[0] + at[1] + at[2] +
                              a[0] + a[1] + a[2] + b[0] + b[1] + b[2];
            if (!std::isfinite(all)) return false;
            for (int k = 0; k < 3; ++k) {
                float l0, h0, l1, h1, l2, h2;
                Order(a[0] * m[k], b[0] * m[k], &l0, &h0);
                Order(a[1] * m[3 + k], b[1] * m[3 + k], &l1, &h1);
                Order(a[2] * m[6 + k], b[2] * m[6 + k], &l2, &h2);
                lo[k] = l0 + l1 + l2 + at[k];
                hi[k] = h0 + h1 + h2 + at[k];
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
// Only the box's lowest height (corner 1's y) the same way, where it is sure to be the value
// either way above gives: every term it is made of finite, no part's lowest beyond the floats,
// and not a zero. y reads only the posed frames' second column and the joints' heights.
bool LowestHeight(const CModelData& model, const float* rotations, const float* joints, float* y) {
    const int bones = static_cast<int>(model.bones.size());
    bool any = false;
    float mn = 0.0f;
    for (const auto& p : model.parts) {
        float lo, hi;
        if (p.bone < 0 || p.bone >= bones) {
            if (!std::isfinite(p.boxMin[1] + p.boxMax[1])) return false;
            Order(p.boxMin[1], p.boxMax[1], &lo, &hi);
        } else {
            const float* m = rotations + p.bone * 9;
            const float* rest = model.bones[p.bone].rest;
            float a[3], b[3];
            Sub3(p.boxMin, rest, a);
            Sub3(p.boxMax, rest, b);
            const float at = joints[p.bone * 3 + 1];
            if (!std::isfinite(m[1] + m[4] + m[7] + at + a[0] + a[1] + a[2] + b[0] + b[1] + b[2])) return false;
            float l0, l1, l2;
            Order(a[0] * m[1], b[0] * m[1], &l0, &hi);
            Order(a[1] * m[4], b[1] * m[4], &l1, &hi);
            Order(a[2] * m[7], b[2] * m[7], &l2, &hi);
            lo = l0 + l1 + l2 + at;
            if (!std::isfinite(lo)) return false;
        }
        if (!any || lo < mn) mn = lo;
        any = true;
    }
    if (!any || mn == 0.0f) return false;
    *y = mn;
    return true;
}
}  // namespace

float COrvelAnimator::GetLowestHeight() {
    const COrvelResource* r = instance ? instance->GetResource() : nullptr;
    const CModelData* model = r ? r->GetModel() : nullptr;
    COrvelSkeleton* skeleton = instance ? instance->GetSkeleton() : nullptr;
    if (model && skeleton && !model->bones.empty()) {
        skeleton->UpdatePose();
        const unsigned int pose = skeleton->GetPoseSerial();
        if (valid && serial == pose) return corners[1][1];
        // Kept for the pose it was made from, as the box is.
        if (heightValid && heightSerial == pose) return height;
        if (LowestHeight(*model, skeleton->worldRot.data(), skeleton->worldPos.data(), &height)) {
            heightSerial = pose;
            heightValid = 1;
            return height;
        }
    }
    Update();
    return corners[1][1];
}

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
    const bool any = AxisBox(*model, skeleton->worldRot.data(), skeleton->worldPos.data(), mn, mx) ||
                     PlainBox(*model, *skeleton, mn, mx);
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
