/*
 * Builds a viewing pyramid from a scene's camera and tests bounding spheres against it.
 * SceneViewport gives the pixel rectangle, whose size MakeSceneView needs for the vertical
 * opening, and the finished view goes to IsInstanceInView. MarkSceneVisibility walks the scene's
 * instances and stores each answer on the instance itself. Nothing is kept here between calls.
 */
#include "engine/backend/SceneView.h"
#include <algorithm>
#include <cmath>
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneMath.h"
#include "engine/scene/SceneSystem.h"

using namespace scenemath;

namespace {
constexpr int MAX_DEPTH = 32;   // of attached children
constexpr float PI = 3.14159265358979f;

void Normalized(const float* in, float* out, const float* fallback) {
    Copy3(in, out);
    if (!Normalize3(out)) Copy3(fallback, out);
}

// A finished instance ends the walk for its whole branch and keeps its old flag. Children are
// tested on their own spheres, so a parent out of view does not hide them. The depth limit also
// ends the recursion should attachments form a loop.
void MarkInstance(COrvelModelInstance* inst, const tagSceneView& view, int depth) {
    if (!inst || depth > MAX_DEPTH || inst->IsFinished()) return;
    inst->SetVisibleFlag(IsInstanceInView(inst, view) ? 1 : 0);
    for (int i = 0; i < inst->GetChildCount(); ++i) MarkInstance(inst->GetChild(i), view, depth + 1);
}
}  // namespace

bool SceneViewport(const CScene& scene, int videoWidth, int videoHeight, int out[4]) {
    int l = scene.viewport[0], t = scene.viewport[1], r = scene.viewport[2], b = scene.viewport[3];
    // Four zeros stand for the whole video mode.
    if (l == 0 && t == 0 && r == 0 && b == 0) { r = videoWidth; b = videoHeight; }
    out[0] = std::clamp(l, 0, videoWidth);
    out[2] = std::clamp(r, 0, videoWidth);
    out[1] = std::clamp(t, 0, videoHeight);
    out[3] = std::clamp(b, 0, videoHeight);
    // Clamping can empty the rectangle: left 900 and right 1000 in an 800 wide mode both become
    // 800, which leaves width 0.
    return out[2] - out[0] >= 1 && out[3] - out[1] >= 1;
}

void MakeSceneView(const CScene& scene, int viewportWidth, int viewportHeight, tagSceneView* out) {
    const float east[3] = {1, 0, 0}, up[3] = {0, 1, 0}, north[3] = {0, 0, 1};
    Copy3(scene.cameraPos, out->pos);
    Normalized(&scene.cameraOrient[0], out->right, east);
    Normalized(&scene.cameraOrient[3], out->up, up);
    Normalized(&scene.cameraOrient[6], out->forward, north);
    out->nearPlane = scene.nearPlane > 0.001f ? scene.nearPlane : 0.001f;
    out->farPlane = scene.farPlane > out->nearPlane ? scene.farPlane : out->nearPlane + 1.0f;
    const float fov = std::clamp(scene.fov, 1.0f, 170.0f);
    // The angle is the full horizontal one in degrees, so PI / 360 halves it and converts to
    // radians: 90 gives tan 45° = 1, and in 800 x 600 tanY is then 0.75. The clamp to 170 keeps
    // the half angle below 90°, where the tangent has no bound.
    out->tanX = std::tan(fov * PI / 360.0f);
    out->tanY = viewportWidth > 0 ? out->tanX * static_cast<float>(viewportHeight) / static_cast<float>(viewportWidth)
                                  : out->tanX * 0.75f;
}

bool SceneSphereVisible(const tagSceneView& v, const float c[3], float r) {
    float d[3];
    Sub3(c, v.pos, d);
    const float z = Dot3(d, v.forward);
    if (z < v.nearPlane - r || z > v.farPlane + r) return false;
    const float x = std::fabs(Dot3(d, v.right)), y = std::fabs(Dot3(d, v.up));
    // Distance of the point outside each side plane, against the radius.
    if ((x - z * v.tanX) > r * std::sqrt(1 + v.tanX * v.tanX)) return false;
    // The overshoot is measured along the axis, not at right angles to the plane, so the radius is
    // stretched to match: with tanY 0.75 the factor is 1.25, and a sphere of radius 4 may lie 5
    // units outside.
    if ((y - z * v.tanY) > r * std::sqrt(1 + v.tanY * v.tanY)) return false;
    return true;
}

bool IsInstanceInView(COrvelModelInstance* inst, const tagSceneView& view) {
    // Written as a negated comparison so that a NaN alpha is rejected too.
    if (!inst || inst->GetKind() != KIND_MODEL || !(inst->GetAlpha() > 0.0f)) return false;
    COrvelResource* res = inst->GetResource();
    if (!res || !res->GetModel()) return false;
    float centre[3];
    // The centre is read only after GetPosition has succeeded.
    return inst->GetPosition(centre) && SceneSphereVisible(view, centre, std::max(inst->GetBoundingRadius(), 0.01f));
}

void MarkSceneVisibility(CSceneSystem* system, const CScene& scene, const tagSceneView& view) {
    if (!system) return;
    for (int h : scene.instances) MarkInstance(system->GetInstance(h), view, 0);
}
