/*
 * Implements the world's scene interface, mostly by passing calls on to one owned scene system.
 * Camera and viewport calls work directly on the active scene, and without one the setters do
 * nothing. The visibility and projection tests move a point into camera space and then apply the
 * field of view, clip planes and viewport stored there. The level scan builds a table of
 * separately allocated strings and registers it with the scene system, and FreeLevels needs that
 * record to release it.
 */
#include "engine/OrvelWorld.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "engine/backend/Backend.h"
#include "engine/CollisionQueryResult.h"
#include "engine/Disk.h"
#include "engine/Grfx.h"
#include "engine/Log.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneMath.h"
#include "engine/scene/SceneSystem.h"
#include "engine/Strings.h"

// Scene half of the world: everything is held by the scene system.

using namespace scenemath;

COrvelWorld::COrvelWorld(CBackend* backend, COrvelConfig* config) : backend(backend), config(config) {
    scenes = new CSceneSystem(this, backend);
}

// The member is cleared only after the delete, so it still points at the scene system while that
// is being destroyed.
COrvelWorld::~COrvelWorld() {
    CSceneSystem* s = scenes;
    delete s;
    scenes = nullptr;
}

void COrvelWorld::UpdateScene(int scene) { scenes->UpdateScene(scene); }

int COrvelWorld::CreateScene(int flag) { return scenes->CreateScene(flag); }
void COrvelWorld::DestroyScene(int scene) { scenes->DestroyScene(scene); }
int COrvelWorld::SetActiveScene(int scene) { return scenes->SetActiveScene(scene); }
int COrvelWorld::GetActiveScene() { return scenes->GetActiveScene(); }

// The rectangle is stored unchecked; an empty or reversed one later counts as the whole screen.
void COrvelWorld::SetViewport(int left, int top, int right, int bottom) {
    if (CScene* s = scenes->GetActive()) {
        s->viewport[0] = left;
        s->viewport[1] = top;
        s->viewport[2] = right;
        s->viewport[3] = bottom;
    }
}

int COrvelWorld::LoadResource(const char* fileName, float* progress) { return scenes->LoadResource(fileName, progress); }
int COrvelWorld::GetResourceByName(const char* fileName, float) { return scenes->FindResource(fileName); }
COrvelResource* COrvelWorld::GetResourceObject(int handle) { return scenes->GetResource(handle); }
void COrvelWorld::ReleaseResource(int handle) { scenes->ReleaseResource(handle); }
void COrvelWorld::ReleaseResourceByName(const char* fileName) { scenes->ReleaseResourceByName(fileName); }
void COrvelWorld::FlushResources() { scenes->FlushResources(); }
int COrvelWorld::GetTextureId(int handle) { return scenes->GetTextureId(handle); }
int COrvelWorld::GetSoundId(int handle) { return scenes->GetSoundId(handle); }
int COrvelWorld::GetSoundIdByName(const char* fileName) { return scenes->GetSoundIdByName(fileName); }

int COrvelWorld::LoadModel(const tagModelDesc* desc) { return scenes->LoadModel(desc); }
COrvelModelInstance* COrvelWorld::GetModelInstance(int handle) { return scenes->GetInstance(handle); }
void COrvelWorld::ReleaseModel(int handle) { scenes->ReleaseModel(handle); }
COrvelModelInstance* COrvelWorld::GetFirstModelInstance() { return scenes->FirstInstance(); }
COrvelModelInstance* COrvelWorld::GetNextModelInstance() { return scenes->NextInstance(); }

// ---------------------------------------------------------------- camera

void COrvelWorld::GetCameraPosition(float out[3]) {
    CScene* s = scenes->GetActive();
    if (out && s) Copy3(s->cameraPos, out);
}

// All three values are tested before the copy, so one NaN or infinity leaves the old position
// whole.
void COrvelWorld::SetCameraPosition(const float pos[3]) {
    CScene* s = scenes->GetActive();
    if (!pos || !s) return;
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(pos[i])) return;
    Copy3(pos, s->cameraPos);
}

void COrvelWorld::GetCameraOrientation(float out[9]) {
    CScene* s = scenes->GetActive();
    if (out && s) for (int i = 0; i < 9; ++i) out[i] = s->cameraOrient[i];
}

// The rows are the camera's right, up and forward axes, as CameraSpace and ProjectToScreen use
// them. Only finiteness is checked, so the caller must supply perpendicular unit rows for
// distances to come out right.
void COrvelWorld::SetCameraOrientation(const float m[9]) {
    CScene* s = scenes->GetActive();
    if (!m || !s) return;
    for (int i = 0; i < 9; ++i)
        if (!std::isfinite(m[i])) return;
    for (int i = 0; i < 9; ++i) s->cameraOrient[i] = m[i];
}

// Both limits are exclusive and keep half the angle away from 0 and 90 degrees, where its tangent
// would reach zero or grow without bound.
void COrvelWorld::SetCameraFov(float degrees) {
    CScene* s = scenes->GetActive();
    if (s && std::isfinite(degrees) && degrees > 0.5f && degrees < 179.5f) s->fov = degrees;
}

// Without an active scene the caller still gets usable values, 1 and 1280.
void COrvelWorld::GetClipPlanes(float* nearPlane, float* farPlane) {
    CScene* s = scenes->GetActive();
    if (nearPlane) *nearPlane = s ? s->nearPlane : 1.0f;
    if (farPlane) *farPlane = s ? s->farPlane : 1280.0f;
}

void COrvelWorld::SetClipPlanes(float nearPlane, float farPlane) {
    CScene* s = scenes->GetActive();
    // Both planes are accepted or neither. A near plane above zero is what lets ProjectToScreen
    // divide by depth.
    if (!s || !std::isfinite(nearPlane) || !std::isfinite(farPlane) || nearPlane <= 0 || farPlane <= nearPlane) return;
    s->nearPlane = nearPlane;
    s->farPlane = farPlane;
}

namespace {
// The viewport of a scene in pixels; all zero means the whole screen.
void Viewport(CBackend* backend, const CScene* s, float* left, float* top, float* width, float* height) {
    int l = s->viewport[0], t = s->viewport[1], r = s->viewport[2], b = s->viewport[3];
    // Falls back to the video mode, and to 800 by 600 when there is no graphics object or the mode
    // has no positive size, so width and height come out above zero.
    if (r <= l || b <= t) {
        int w = 800, h = 600, bits = 32;
        if (backend && backend->GetGrfx()) backend->GetGrfx()->GetVideoMode(&w, &h, &bits);
        l = 0; t = 0; r = w > 0 ? w : 800; b = h > 0 ? h : 600;
    }
    *left = static_cast<float>(l);
    *top = static_cast<float>(t);
    *width = static_cast<float>(r - l);
    *height = static_cast<float>(b - t);
}

// Measures the offset from the camera along its three axes: out[0] is to the right, out[1] up and
// out[2] the depth ahead.
void CameraSpace(const CScene* s, const float p[3], float out[3]) {
    float rel[3];
    Sub3(p, s->cameraPos, rel);
    out[0] = Dot3(rel, s->cameraOrient);
    out[1] = Dot3(rel, s->cameraOrient + 3);
    out[2] = Dot3(rel, s->cameraOrient + 6);
}
}  // namespace

int COrvelWorld::ProjectToScreen(const float point[3], float* x, float* y) {
    CScene* s = scenes->GetActive();
    if (!s || !point) return 0;
    float c[3];
    CameraSpace(s, point, c);
    // Written as a negation so that a NaN depth is refused as well. Passing it keeps points at or
    // behind the near plane out of the divisions below.
    if (!(c[2] > s->nearPlane)) return 0;
    float l, t, w, h;
    Viewport(backend, s, &l, &t, &w, &h);
    // The field of view spans the viewport's width.
    const float f = (w * 0.5f) / std::tan(s->fov * 0.5f * 3.14159265f / 180.0f);
    // With an 800 by 600 viewport at 0, 0 and a 90 degree field of view, f is 400, so a point 1
    // right and 2 ahead lands at x = 400 + 1 / 2 * 400 = 600. The result may lie outside the
    // viewport and still return 1.
    if (x) *x = l + w * 0.5f + c[0] / c[2] * f;
    // Subtracted because screen y grows downwards; the same f serves both axes, so shapes keep
    // their proportions.
    if (y) *y = t + h * 0.5f - c[1] / c[2] * f;
    return 1;
}

int COrvelWorld::IsSphereVisible(const float centre[3], float radius) {
    CScene* s = scenes->GetActive();
    if (!s || !centre || !std::isfinite(radius)) return 0;
    // A negative radius is tested as a single point.
    if (radius < 0) radius = 0;
    float c[3];
    CameraSpace(s, centre, c);
    if (c[2] + radius < s->nearPlane || c[2] - radius > s->farPlane) return 0;
    float l, t, w, h;
    Viewport(backend, s, &l, &t, &w, &h);
    const float tx = std::tan(s->fov * 0.5f * 3.14159265f / 180.0f);
    // The vertical half-angle follows from the viewport's shape: 90 degrees across 800 by 600
    // gives tx = 1 and ty = 0.75.
    const float ty = tx * (w > 0 ? h / w : 0.75f);
    const float ax = std::atan(tx), ay = std::atan(ty);
    // The side plane is moved outwards by the radius, which measured sideways is radius / cos. At
    // depth 10 with tx = 1 and radius 1 the limit is 10 + 1.41 = 11.41. Near the corners a sphere
    // just outside can still pass, so the test errs towards visible.
    if (std::fabs(c[0]) > c[2] * tx + radius / std::cos(ax)) return 0;
    if (std::fabs(c[1]) > c[2] * ty + radius / std::cos(ay)) return 0;
    return 1;
}

// ---------------------------------------------------------------- queries

COrvelRaycaster* COrvelWorld::GetRaycaster() { return scenes->GetRaycaster(); }

CCollisionQueryResult* COrvelWorld::QueryCollisionBox(const float boxMin[3], const float boxMax[3], int queryModel, int queryFlag) {
    return scenes->QueryCollisionBox(boxMin, boxMax, queryModel, queryFlag);
}

bool COrvelWorld::GatherCollisionArea(const float boxMin[3], const float boxMax[3], int queryModel, CCollisionArea* area) {
    return scenes->GatherCollisionArea(boxMin, boxMax, queryModel, area);
}

// Returns nothing itself; the matches are read afterwards through GetQueryCount and
// GetQueryInstance.
void COrvelWorld::QueryInstancesInSphere(const float centre[3], float radius) { scenes->QueryInstancesInSphere(centre, radius); }
int COrvelWorld::GetQueryCount() { return scenes->GetQueryCount(); }
COrvelModelInstance* COrvelWorld::GetQueryInstance(int index) { return scenes->GetQueryInstance(index); }

// ---------------------------------------------------------------- level scan

namespace {
char* CopyText(const std::string& s) {
    char* p = new char[s.size() + 1];
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}
}  // namespace

int COrvelWorld::EnumerateLevels(const char* folder, CLevelInfo** table) {
    // Cleared first, so the early returns leave the caller a null table.
    if (table) *table = nullptr;
    if (!folder || !table) return 0;
    CDisk disk;
    const int found = disk.FindAllFiles(folder, "level.ter");
    std::vector<std::string> paths;
    for (int i = 0; i < found; ++i) {
        char buffer[1024];
        if (!disk.GetFoundFile(i, buffer, sizeof(buffer))) continue;
        std::string p = buffer;
        // The game cuts the last nine characters off to find the level's pictures and sound.
        const size_t cut = p.find_last_of('\\');
        // Rewrites the file name in one fixed spelling of nine characters, whatever the disk
        // returned, and keeps the folder with its backslash.
        p = (cut == std::string::npos ? std::string() : p.substr(0, cut + 1)) + "level.ter";
        paths.push_back(p);
    }
    // Orders the table by path without regard to case, rather than by the order in which the disk
    // found the files.
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) { return StrICmp(a.c_str(), b.c_str()) < 0; });
    struct tagFound { std::string path, description; std::vector<std::pair<std::string, std::string>> properties; };
    std::vector<tagFound> levels;
    for (const auto& p : paths) {
        std::vector<unsigned char> bytes;
        tagFound f;
        f.path = p;
        // A level that cannot be read or has a bad header is left out, so the result can be
        // smaller than found.
        if (!CDisk::ReadWholeFile(p.c_str(), bytes)) continue;
        if (!CLevelData::ReadHeader(bytes.data(), bytes.size(), p.c_str(), CSceneSystem::Log(), f.description, f.properties)) continue;
        levels.push_back(std::move(f));
    }
    if (levels.empty()) return 0;
    auto* out = new CLevelInfo[levels.size()];
    for (size_t i = 0; i < levels.size(); ++i) {
        CLevelInfo& info = out[i];
        info.folder = CopyText(levels[i].path);
        // A level without a description shows its path instead.
        info.description = CopyText(levels[i].description.empty() ? levels[i].path : levels[i].description);
        info.propertyCount = static_cast<int>(levels[i].properties.size());
        // The extra slot holds the closing null and is not part of propertyCount.
        info.propertyNames = new char*[levels[i].properties.size() + 1];
        info.propertyValues = new char*[levels[i].properties.size() + 1];
        for (size_t k = 0; k < levels[i].properties.size(); ++k) {
            info.propertyNames[k] = CopyText(levels[i].properties[k].first);
            info.propertyValues[k] = CopyText(levels[i].properties[k].second);
        }
        info.propertyNames[levels[i].properties.size()] = nullptr;
        info.propertyValues[levels[i].properties.size()] = nullptr;
    }
    // Must happen before the table is handed out, since FreeLevels takes its size from this
    // record.
    scenes->RememberLevelTable(out, static_cast<int>(levels.size()));
    *table = out;
    return static_cast<int>(levels.size());
}

void COrvelWorld::FreeLevels(CLevelInfo* table, int) {
    // The size comes from the engine's own record of the table, not from the caller.
    const int n = scenes->ForgetLevelTable(table);
    // A negative count means there is no record of this table, so its memory is left alone.
    if (n < 0) return;
    for (int i = 0; i < n; ++i) {
        CLevelInfo& info = table[i];
        delete[] info.folder;
        delete[] info.description;
        // Relies on propertyCount being as EnumerateLevels set it; the closing null needs no
        // delete.
        for (int k = 0; k < info.propertyCount; ++k) {
            delete[] info.propertyNames[k];
            delete[] info.propertyValues[k];
        }
        delete[] info.propertyNames;
        delete[] info.propertyValues;
    }
    delete[] table;
}
