#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>
#include "engine/CollisionQueryResult.h"
#include "engine/Log.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelRaycaster.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelTerrain.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/ModelData.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneMath.h"
#include "engine/scene/SceneSystem.h"

using namespace scenemath;

// Ray and collision queries on the scene: the shared raycaster, collision boxes, spheres.

struct CSceneSystem::tagRayHit {
    float maxT = 0;
    float t = 0;
    int hit = 0;
    int top = -1;
    int instance = -1;
    int node = -1;
    int part = -1;
    float normal[3] = {0, 1, 0};
    int excluded[2] = {-1, -1};
};

namespace {
const size_t kMaxQueryTriangles = 200000;
bool g_rayShortcuts = true;

bool IsIdentityFrame(const float m[9], const float t[3]) {
    for (int i = 0; i < 9; ++i)
        if (m[i] != (i % 4 == 0 ? 1.0f : 0.0f)) return false;
    return t[0] == 0.0f && t[1] == 0.0f && t[2] == 0.0f;
}

// World-to-local for an instance: local = (world - t) x inverse(m).
bool LocalRay(COrvelModelInstance* inst, const float o[3], const float d[3], float lo[3], float ld[3], float m[9], float inv[9]) {
    float t[3];
    inst->GetWorldTransform(m, t);
    if (!Inverse(m, inv)) return false;
    float rel[3];
    Sub3(o, t, rel);
    MulVec(rel, inv, lo);
    MulVec(d, inv, ld);
    return true;
}

// A local normal back to world: n x transpose(inverse(m)).
void WorldNormal(const float n[3], const float inv[9], float out[3]) {
    float it[9];
    Transpose(inv, it);
    MulVec(n, it, out);
    if (!Normalize3(out)) Set3(out, 0, 1, 0);
}

bool SphereHit(const float o[3], const float d[3], const float c[3], float r, float maxT) {
    float oc[3];
    Sub3(c, o, oc);
    const float along = Dot3(oc, d);
    const float dist2 = Dot3(oc, oc) - along * along;
    if (dist2 > r * r) return false;
    const float half = std::sqrt(std::max(0.0f, r * r - dist2));
    return along + half >= 0 && along - half <= maxT;
}
}  // namespace

// For a childless model placed straight in an unturned, unscaled frame at the origin (none,
// or such a level): its bounding sphere, as TraceModel makes it, misses the ray. Its world
// transform is then its own placement, so this asks no transform; false whenever TraceModel
// would not end at that test, or might find something.
bool CSceneSystem::SphereMisses(COrvelModelInstance* obj, const float o[3], const float d[3], float maxT) {
    if (obj->parentNode >= 0 || obj->kind != KIND_MODEL || !obj->children.empty() || obj->alpha <= 0.0f || !obj->resource)
        return false;
    const CModelData* model = obj->resource->GetModel();
    if (!model || model->parts.empty()) return true;   // TraceModel finds nothing in it either
    float local[9];
    for (int i = 0; i < 9; ++i) local[i] = obj->orient[i] * obj->scale;
    float reach = 0;
    for (int r = 0; r < 3; ++r) reach = std::max(reach, Length3(local + r * 3));
    const float radius = model->radius * reach * 1.5f + 1.0f;
    if (!std::isfinite(radius) || !std::isfinite(obj->pos[0]) || !std::isfinite(obj->pos[1]) || !std::isfinite(obj->pos[2]))
        return false;
    return !SphereHit(o, d, obj->pos, radius, maxT);
}

void CSceneSystem::SetRayShortcuts(bool on) { g_rayShortcuts = on; }

// ---------------------------------------------------------------- the scenes' grids

void CSceneSystem::IndexInstance(COrvelModelInstance* inst, CScene* scene, bool heldOnly) {
    if (!inst || inst->dead || inst->parent) return;
    CScene* s = scene ? scene : GetScene(inst->sceneId);
    if (!s) return;
    bool children = false;
    for (auto* c : inst->children) children = children || c;
    unsigned flags = 0;
    float reach = 0;
    // Rays: a childless model is met only inside the sphere TraceModel tests it by, made here
    // the same way; a level, or anything with children, may be met anywhere. Anything else
    // has nothing to hit.
    const CModelData* model = inst->resource ? inst->resource->GetModel() : nullptr;
    if (inst->kind == KIND_MODEL && !children) {
        if (model && !model->parts.empty()) {
            // A top-level instance's world frame is its own turn and scale times the identity:
            // with every term finite the rows' lengths are those of its own frame, bit for bit
            // (a product with the identity changes at most a zero's sign).
            float m[9], t[3];
            for (int i = 0; i < 9; ++i) m[i] = inst->orient[i] * inst->scale;
            if (!std::isfinite(m[0] + m[1] + m[2] + m[3] + m[4] + m[5] + m[6] + m[7] + m[8]))
                inst->GetWorldTransform(m, t);
            float rows = 0;
            for (int r = 0; r < 3; ++r) rows = std::max(rows, Length3(m + r * 3));
            reach = model->radius * rows * 1.5f + 1.0f;
            flags |= CInstanceGrid::RAY_NEAR;
        }
    } else if (inst->kind == KIND_MODEL || inst->kind == KIND_LEVEL || children) {
        flags |= CInstanceGrid::RAY_ALWAYS;
    }
    // Sphere queries: everything but levels and sounds, within the radius QueryInstancesInSphere
    // reads.
    if (inst->kind != KIND_LEVEL && inst->kind != KIND_SOUND) {
        reach = std::max(reach, model ? model->radius * std::fabs(inst->scale) : inst->GetBoundingRadius());
        flags |= CInstanceGrid::SPHERE_NEAR;
    }
    // A reach that is not finite makes the grid keep it for every query.
    s->grid.SetEntry(inst->handle, inst, flags, inst->pos, reach, heldOnly);
}

void CSceneSystem::MarkMoved(COrvelModelInstance* inst) {
    if (!inst || inst->parent) return;
    if (CScene* s = GetScene(inst->sceneId)) s->grid.MarkMoved(inst->handle);
}

void CSceneSystem::PlaceNow(COrvelModelInstance* inst) {
    if (!inst || inst->parent) return;
    CScene* s = GetScene(inst->sceneId);
    if (!s) return;
    // What IndexInstance makes of such a model changes only by what marks it moved again (its
    // turn, place and scale, its children), so entering it now is what the next flush would do.
    // One the grid does not hold is left as it is: marking it moved would do nothing either.
    const CModelData* model = inst->resource ? inst->resource->GetModel() : nullptr;
    if (inst->kind == KIND_MODEL && model && !inst->dead) IndexInstance(inst, s, true);
    else s->grid.MarkMoved(inst->handle);
}

void CSceneSystem::FlushMoved(CScene* s) {
    if (!s->grid.HasMoved()) return;
    for (int h : s->grid.TakeMoved()) IndexInstance(GetInstanceAny(h));
}

void CSceneSystem::RefreshObjectInstances(COrvelTerrain* terrain) {
    if (terrain->objectInstancesAt == terrainObjectsFreed && terrain->objectInstances.size() == terrain->objectHandles.size())
        return;
    terrain->objectInstances.resize(terrain->objectHandles.size());
    for (size_t i = 0; i < terrain->objectHandles.size(); ++i)
        terrain->objectInstances[i] = terrain->objectHandles[i] < 0 ? nullptr : GetInstanceAny(terrain->objectHandles[i]);
    terrain->objectInstancesAt = terrainObjectsFreed;
}

void COrvelRaycaster::Exclude(int model, int model2) {
    excluded[0] = model;
    excluded[1] = model2;
}

void COrvelRaycaster::ClearExclusions() { excluded[0] = excluded[1] = -1; }

void COrvelRaycaster::SetTarget(int model) { target = model; }

COrvelModelInstance* COrvelRaycaster::GetHitInstance() const { return hit ? system->GetInstance(hitInstance) : nullptr; }

int COrvelRaycaster::Trace(const float origin[3], const float direction[3], float maxDistance) {
    return system->Raycast(this, origin, direction, maxDistance);
}

int COrvelRaycaster::TraceSegment(const float from[3], const float to[3]) {
    if (!from || !to) return system->Raycast(this, nullptr, nullptr, 0);
    float d[3];
    Sub3(to, from, d);
    const float len = Length3(d);
    return system->Raycast(this, from, d, len);
}

int CSceneSystem::Raycast(COrvelRaycaster* rc, const float origin[3], const float direction[3], float maxDistance) {
    rc->hit = 0;
    rc->hitObject = rc->hitInstance = rc->hitNode = rc->hitPart = -1;
    rc->hitDistance = 0;
    if (!origin || !direction) return 0;
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(origin[i]) || !std::isfinite(direction[i])) return 0;
    float d[3];
    Copy3(direction, d);
    if (!Normalize3(d)) return 0;
    Copy3(d, rc->rayDir);
    if (!std::isfinite(maxDistance) || maxDistance <= 0) return 0;
    const float limit = std::min(maxDistance, 1e7f);
    tagRayHit best;
    best.maxT = limit;
    best.t = limit;
    best.excluded[0] = rc->excluded[0];
    best.excluded[1] = rc->excluded[1];
    CScene* s = GetActive();
    if (!s) return 0;
    ++traceStamp;
    const bool pointers = g_rayShortcuts && s->instancePointers.size() == s->instances.size();
    auto visit = [&](int h, COrvelModelInstance* inst) {
        if (h == best.excluded[0] || h == best.excluded[1]) return;
        if (rc->target >= 0 && h != rc->target) return;
        // Sounds, effects, layers and holders without children have nothing to hit: passed
        // over on one lookup (whether a one-shot sound still plays would ask the clock).
        if (!inst || inst->dead || inst->finished) return;
        if (inst->kind != KIND_MODEL && inst->kind != KIND_LEVEL && inst->children.empty()) return;
        if (inst->kind == KIND_SOUND && !GetInstance(h)) return;
        if (!inst->parent && SphereMisses(inst, origin, d, best.t)) return;
        TraceTree(inst, h, origin, d, best);
    };
    if (pointers && s->grid.Count() == s->instances.size()) {
        // Only the instances the grid finds along the ray, in the order the walk below meets them.
        FlushMoved(s);
        s->grid.RayCandidates(origin, d, limit, candidates);
        for (const auto& c : candidates) visit(c.first, c.second);
    } else {
        for (size_t i = 0; i < s->instances.size(); ++i) {
            const int h = s->instances[i];
            if (!g_rayShortcuts) {
                if (h == best.excluded[0] || h == best.excluded[1]) continue;
                if (rc->target >= 0 && h != rc->target) continue;
                if (COrvelModelInstance* inst = GetInstance(h)) TraceTree(inst, h, origin, d, best);
                continue;
            }
            visit(h, pointers ? s->instancePointers[i] : GetInstanceAny(h));
        }
    }
    if (!best.hit) return 0;
    rc->hit = 1;
    rc->hitObject = best.top;
    rc->hitInstance = best.instance;
    rc->hitNode = best.node;
    rc->hitPart = best.part;
    rc->hitDistance = best.t;
    for (int i = 0; i < 3; ++i) rc->hitPos[i] = origin[i] + d[i] * best.t;
    Copy3(best.normal, rc->hitNormal);
    return 1;
}

void CSceneSystem::TraceTree(COrvelModelInstance* inst, int top, const float o[3], const float d[3], tagRayHit& best) {
    if (!inst || inst->dead || inst->finished) return;
    if (inst->handle == best.excluded[0] || inst->handle == best.excluded[1]) return;
    if (inst->kind == KIND_MODEL) TraceModel(inst, top, o, d, best);
    else if (inst->kind == KIND_LEVEL) TraceLevel(inst, top, o, d, best);
    for (auto* c : inst->children)
        if (c && !c->terrainObject) TraceTree(c, top, o, d, best);
}

void CSceneSystem::TraceModel(COrvelModelInstance* inst, int top, const float o[3], const float d[3], tagRayHit& best) {
    if (inst->alpha <= 0.0f || !inst->resource) return;
    const CModelData* model = inst->resource->GetModel();
    if (!model || model->parts.empty()) return;
    float m[9], inv[9], lo[3], ld[3];
    float t[3];
    inst->GetWorldTransform(m, t);
    // Bounding sphere first; the pose may reach somewhat beyond the rest box.
    float reach = 0;
    for (int r = 0; r < 3; ++r) reach = std::max(reach, Length3(m + r * 3));
    if (!SphereHit(o, d, t, model->radius * reach * 1.5f + 1.0f, best.t)) return;
    if (!LocalRay(inst, o, d, lo, ld, m, inv)) return;
    COrvelSkeleton* sk = inst->skeleton;
    for (size_t pi = 0; pi < model->parts.size(); ++pi) {
        const tagPartDef& p = model->parts[pi];
        if (!p.solid || p.triangles.empty()) continue;
        // Into the part's rest space: rest = (local - P) x transpose(R) + rest joint.
        float po[3], pd[3], rt[9];
        Identity(rt);
        const bool boned = sk && p.bone >= 0 && p.bone < static_cast<int>(model->bones.size());
        if (boned) {
            const float* R = sk->GetBoneMatrix(p.bone);
            const float* P = sk->GetBonePosition(p.bone);
            Transpose(R, rt);
            float rel[3];
            Sub3(lo, P, rel);
            MulVec(rel, rt, po);
            Add3(po, model->bones[p.bone].rest, po);
            MulVec(ld, rt, pd);
        } else {
            Copy3(lo, po);
            Copy3(ld, pd);
        }
        float tBox;
        const float pad[3] = {p.boxMin[0] - 0.01f, p.boxMin[1] - 0.01f, p.boxMin[2] - 0.01f};
        const float pad2[3] = {p.boxMax[0] + 0.01f, p.boxMax[1] + 0.01f, p.boxMax[2] + 0.01f};
        if (!RayBox(po, pd, pad, pad2, best.t, &tBox)) continue;
        for (size_t k = 0; k + 2 < p.triangles.size(); k += 3) {
            const float* a = &p.vertices[p.triangles[k] * 3];
            const float* b = &p.vertices[p.triangles[k + 1] * 3];
            const float* c = &p.vertices[p.triangles[k + 2] * 3];
            float tt;
            if (!RayTriangle(po, pd, a, b, c, best.t, &tt) || tt >= best.t) continue;
            float e1[3], e2[3], n[3];
            Sub3(b, a, e1);
            Sub3(c, a, e2);
            Cross3(e1, e2, n);
            if (boned) MulVec(n, sk->GetBoneMatrix(p.bone), n);
            WorldNormal(n, inv, best.normal);
            // The face seen by the ray.
            if (Dot3(best.normal, d) > 0) for (float& v : best.normal) v = -v;
            best.t = tt;
            best.hit = 1;
            best.top = top;
            best.instance = inst->handle;
            best.node = p.bone;
            best.part = static_cast<int>(pi);
        }
    }
}

void CSceneSystem::TraceLevel(COrvelModelInstance* inst, int top, const float o[3], const float d[3], tagRayHit& best) {
    COrvelTerrain* terrain = inst->terrain;
    if (!terrain) return;
    const CLevelData* L = terrain->GetLevel();
    float m[9], inv[9], lo[3], ld[3];
    if (!LocalRay(inst, o, d, lo, ld, m, inv)) return;
    float t, n[3];
    if (L->RayTerrain(lo, ld, best.t, &t, n) && t < best.t) {
        best.t = t;
        best.hit = 1;
        best.top = top;
        best.instance = inst->handle;
        best.node = -1;
        best.part = -1;
        WorldNormal(n, inv, best.normal);
    }
    // Terrain objects near the ray, by bucket. Stepping by half a bucket finds every bucket
    // the ray crosses; the neighbours cover objects that reach over their bucket's edge.
    if (L->objects.empty() || L->bucketsX <= 0) return;
    const float span = L->bucketCells * L->cellSize;
    const int reachBuckets = 1 + static_cast<int>(terrain->objectReach / span);
    const size_t total = static_cast<size_t>(L->bucketsX) * L->bucketsZ;
    if (bucketStamp.size() != total) bucketStamp.assign(total, 0);
    // Clip the walk to the terrain (plus reach) along x and z.
    float t0 = 0, t1 = best.t;
    const float ext[2] = {L->HalfX() + terrain->objectReach + span, L->HalfZ() + terrain->objectReach + span};
    const int axes[2] = {0, 2};
    for (int k = 0; k < 2; ++k) {
        const int a = axes[k];
        if (std::fabs(ld[a]) < 1e-20f) {
            if (lo[a] < -ext[k] || lo[a] > ext[k]) return;
            continue;
        }
        float ta = (-ext[k] - lo[a]) / ld[a], tb = (ext[k] - lo[a]) / ld[a];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    if (t0 > t1) return;
    // The objects' instances without a lookup each; the table is made again after any level
    // object was freed.
    const bool shortcuts = g_rayShortcuts;
    if (shortcuts) RefreshObjectInstances(terrain);
    // In a level placed at the origin unturned and unscaled, an object hung straight from it
    // sits where its own placement says: its bounding sphere is known without its world
    // transform, and a ray that misses it is the one the object's own test would refuse.
    float levelM[9], levelT[3];
    inst->GetWorldTransform(levelM, levelT);
    const bool plainLevel = shortcuts && IsIdentityFrame(levelM, levelT);
    auto missesObject = [&](COrvelModelInstance* obj) {
        return plainLevel && obj->parent == inst && SphereMisses(obj, o, d, best.t);
    };
    const float dl = std::sqrt(ld[0] * ld[0] + ld[2] * ld[2]);
    const float step = dl > 1e-9f ? span * 0.5f / dl : (t1 - t0) + 1.0f;
    for (float tt = t0;; tt += step) {
        const float tc = std::min(tt, t1);
        const float x = lo[0] + ld[0] * tc, z = lo[2] + ld[2] * tc;
        const int bx = static_cast<int>(std::floor((x + L->HalfX()) / span));
        const int bz = static_cast<int>(std::floor((z + L->HalfZ()) / span));
        for (int dz = -reachBuckets; dz <= reachBuckets; ++dz)
            for (int dx = -reachBuckets; dx <= reachBuckets; ++dx) {
                const int cx = bx + dx, cz = bz + dz;
                if (cx < 0 || cz < 0 || cx >= L->bucketsX || cz >= L->bucketsZ) continue;
                const size_t bi = static_cast<size_t>(cz) * L->bucketsX + cx;
                if (bucketStamp[bi] == traceStamp) continue;
                bucketStamp[bi] = traceStamp;
                for (int oi : L->buckets[bi]) {
                    const int h = terrain->objectHandles[oi];
                    if (h < 0 || h == best.excluded[0] || h == best.excluded[1]) continue;
                    if (!shortcuts) {
                        if (COrvelModelInstance* obj = GetInstance(h)) TraceTree(obj, top, o, d, best);
                        continue;
                    }
                    COrvelModelInstance* obj = terrain->objectInstances[static_cast<size_t>(oi)];
                    // Dead or finished is what GetInstance refuses, and a sound that has played.
                    if (!obj || obj->dead || obj->finished || (obj->kind == KIND_SOUND && !GetInstance(h))) continue;
                    if (missesObject(obj)) continue;
                    TraceTree(obj, top, o, d, best);
                }
            }
        if (tc >= t1 || tt > best.t) break;
    }
}

// ---------------------------------------------------------------- collision boxes

void CCollisionQueryResult::GetTriangle(int i, float out[9]) const {
    if (!out) return;
    if (i < 0 || i >= GetNumTriangles()) {
        for (int k = 0; k < 9; ++k) out[k] = 0;
        return;
    }
    for (int k = 0; k < 9; ++k) out[k] = triangles[static_cast<size_t>(i) * 9 + k];
}

void CCollisionQueryResult::GetTriangleNormal(int i, float out[3]) const {
    if (!out) return;
    if (i < 0 || i >= GetNumTriangles()) {
        Set3(out, 0, 1, 0);
        return;
    }
    Copy3(&normals[static_cast<size_t>(i) * 3], out);
}

namespace {
// The unit normal of a triangle as a query gives it; false for a degenerate one.
inline bool FaceNormal(const float a[3], const float b[3], const float c[3], float n[3]) {
    float e1[3], e2[3];
    Sub3(b, a, e1);
    Sub3(c, a, e2);
    Cross3(e1, e2, n);
    return Normalize3(n);
}
}  // namespace

void CCollisionQueryResult::AddTriangle(const float a[3], const float b[3], const float c[3]) {
    float n[3];
    if (!FaceNormal(a, b, c, n)) return;   // degenerate
    AddTriangle(a, b, c, n);
}

void CCollisionQueryResult::AddTriangle(const float a[3], const float b[3], const float c[3], const float n[3]) {
    // One value at a time inline: a resize would call out to fill the new room with zeros first.
    for (const float* p : {a, b, c})
        for (int k = 0; k < 3; ++k) triangles.push_back(p[k]);
    for (int k = 0; k < 3; ++k) normals.push_back(n[k]);
}

namespace {
// The ray's coordinate lies clearly outside the triangle's extent along that axis.
inline bool Apart(float at, float a, float b, float c) {
    const float lo = std::min({a, b, c}), hi = std::max({a, b, c});
    const float margin = (hi - lo) * 0.01f + 0.01f;
    return at < lo - margin || at > hi + margin;
}
}  // namespace

CCollisionQueryResult* RaytraceCQR(CCollisionQueryResult* query, const float origin[3], const float direction[3],
                                   float hitPoint[3], float hitNormal[3], float* distance) {
    if (!query || !origin || !direction) return nullptr;
    float d[3];
    Copy3(direction, d);
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(origin[i]) || !std::isfinite(d[i])) return nullptr;
    if (!Normalize3(d)) return nullptr;
    CCollisionQueryResult* bestResult = nullptr;
    float best = 1e30f;
    int bestTri = -1;
    int guard = 0;
    // A vertical ray (the physics' floor and ceiling probes) can only meet a triangle whose
    // extent across x and z holds the ray; the others are passed over before the full test.
    // The margin is far beyond any rounding of that test, so no hit it would find is lost.
    const bool vertical = d[0] == 0.0f && d[2] == 0.0f;
    for (CCollisionQueryResult* q = query; q && guard < 100000; q = q->next, ++guard) {
        if (q->kind != 0) continue;
        const int n = q->GetNumTriangles();
        for (int i = 0; i < n; ++i) {
            const float* t = &q->triangles[static_cast<size_t>(i) * 9];
            if (vertical && (Apart(origin[0], t[0], t[3], t[6]) || Apart(origin[2], t[2], t[5], t[8]))) continue;
            float tt;
            if (RayTriangle(origin, d, t, t + 3, t + 6, best, &tt) && tt < best) {
                best = tt;
                bestResult = q;
                bestTri = i;
            }
        }
    }
    if (!bestResult) return nullptr;
    if (hitPoint) for (int i = 0; i < 3; ++i) hitPoint[i] = origin[i] + d[i] * best;
    if (hitNormal) bestResult->GetTriangleNormal(bestTri, hitNormal);
    if (distance) *distance = best;
    return bestResult;
}

namespace {
// std::min and std::max of three, as they compare (the first of equals, NaN as it falls).
inline float Min3(float a, float b, float c) {
    float m = b < a ? b : a;
    return c < m ? c : m;
}
inline float Max3(float a, float b, float c) {
    float m = a < b ? b : a;
    return m < c ? c : m;
}

// RayTriangle for the directions (0, 1, 0) and (0, -1, 0) can leave out the products by the
// direction's zeros: they are zeros (of either sign) whenever the values they multiply are
// finite, and a zero of either sign changes no sum that is not zero itself, nor any test.
// Within kFlatReach no sum can overflow, so the shortened sums answer bit for bit as
// RayTriangle does. Turning the direction round negates the determinant exactly, so u and v
// are the same both ways and depend on x and z alone; only t asks the origin's height.
constexpr float kFlatReach = 1e15f;

inline bool WithinFlatReach(const float* v, int count) {
    for (int i = 0; i < count; ++i)
        if (!(std::fabs(v[i]) <= kFlatReach)) return false;
    return true;
}
}  // namespace

void CVerticalRays::Forget() {
    triangleCount = 0;
    nearCount = 0;
    nearKept = false;
}

namespace {
// The triangles of the chain's triangle results (kind 0), as the rays walk them.
size_t ChainTriangles(const CCollisionQueryResult* query) {
    size_t total = 0;
    int guard = 0;
    for (const CCollisionQueryResult* q = query; q && guard < 100000; q = q->next, ++guard)
        if (q->kind == 0) total += static_cast<size_t>(q->GetNumTriangles());
    return total;
}
}  // namespace

void CVerticalRays::PrepareSame(CCollisionQueryResult* query) {
    const size_t total = ChainTriangles(query);
    if (!query || total != preparedCount) {
        Prepare(query);
        return;
    }
    Forget();
    tagTriangle* out = triangles.data();
    int guard = 0;
    for (CCollisionQueryResult* q = query; q && guard < 100000; q = q->next, ++guard) {
        if (q->kind != 0) continue;
        const int n = q->GetNumTriangles();
        const float* t = q->triangles.data();
        for (int i = 0; i < n; ++i, t += 9, ++out) {
            out->v = t;
            out->owner = q;
            out->index = i;
        }
    }
    triangleCount = total;
}

void CVerticalRays::Prepare(CCollisionQueryResult* query) {
    Forget();
    preparedCount = 0;
    if (!query) return;
    const size_t total = ChainTriangles(query);
    if (triangles.size() < total) {
        // Nothing kept is read again: grown empty, nothing is copied.
        triangles.clear();
        near.clear();
        triangles.resize(total);
        near.resize(total);
    }
    tagTriangle* out = triangles.data();
    int guard = 0;
    for (CCollisionQueryResult* q = query; q && guard < 100000; q = q->next, ++guard) {
        if (q->kind != 0) continue;
        const int n = q->GetNumTriangles();
        const float* t = q->triangles.data();
        for (int i = 0; i < n; ++i, t += 9) {
            // Apart's bounds, worked out once.
            tagTriangle& r = *out++;
            const float xl = Min3(t[0], t[3], t[6]), xh = Max3(t[0], t[3], t[6]);
            const float zl = Min3(t[2], t[5], t[8]), zh = Max3(t[2], t[5], t[8]);
            const float xm = (xh - xl) * 0.01f + 0.01f, zm = (zh - zl) * 0.01f + 0.01f;
            r.x0 = xl - xm;
            r.x1 = xh + xm;
            r.z0 = zl - zm;
            r.z1 = zh + zm;
            r.v = t;
            r.owner = q;
            r.index = i;
            r.flat = -1;   // worked out when a ray first meets it
        }
    }
    triangleCount = static_cast<size_t>(out - triangles.data());
    preparedCount = triangleCount;
}

CCollisionQueryResult* CVerticalRays::Trace(const float origin[3], bool up, float hitPoint[3], float hitNormal[3],
                                            float* distance) {
    if (!origin) return nullptr;
    const float d[3] = {0.0f, up ? 1.0f : -1.0f, 0.0f};
    const tagTriangle* hit = nullptr;
    float best = 1e30f;
    tagTriangle* const first = triangles.data();
    tagTriangle* const last = first + triangleCount;
    if (!g_rayShortcuts || !WithinFlatReach(origin, 3)) {   // within reach is finite
        for (int i = 0; i < 3; ++i)
            if (!std::isfinite(origin[i])) return nullptr;
        // The plain test of every triangle whose reach holds the ray.
        for (const tagTriangle* p = first; p != last; ++p) {
            const tagTriangle& t = *p;
            if (origin[0] < t.x0 || origin[0] > t.x1 || origin[2] < t.z0 || origin[2] > t.z1) continue;
            float tt;
            if (RayTriangle(origin, d, t.v, t.v + 3, t.v + 6, best, &tt) && tt < best) {
                best = tt;
                hit = &t;
            }
        }
        return Answer(hit, origin, d, best, hitPoint, hitNormal, distance);
    }
    const float ox = origin[0], oz = origin[2];
    if (!nearKept || nearX != ox || nearZ != oz) {
        tagNear* out = near.data();
        for (tagTriangle* p = first; p != last; ++p) {
            tagTriangle& t = *p;
            if (ox < t.x0 || ox > t.x1 || oz < t.z0 || oz > t.z1) continue;
            if (t.flat < 0) t.flat = WithinFlatReach(t.v, 9) ? 1 : 0;
            tagNear& n = *out;
            n.tri = &t;
            n.column = -1;
            if (t.flat > 0) {
                // RayTriangle's steps up to its test of v, for the upward ray.
                const float* a = t.v;
                Sub3(t.v + 3, a, n.e1);
                Sub3(t.v + 6, a, n.e2);
                const float p0 = n.e2[2], p2 = -n.e2[0];
                const float det = n.e1[0] * p0 + n.e1[2] * p2;
                n.column = 0;
                if (!(std::fabs(det) < 1e-12f)) {
                    n.inv = 1.0f / det;
                    n.s0 = ox - a[0];
                    n.s2 = oz - a[2];
                    const float u = (n.s0 * p0 + n.s2 * p2) * n.inv;
                    n.q1 = n.s2 * n.e1[0] - n.s0 * n.e1[2];
                    const float v = n.q1 * n.inv;
                    if (!(u < 0.0f || u > 1.0f) && !(v < 0.0f || u + v > 1.0f)) n.column = 1;
                }
                if (n.column == 0) continue;   // no ray here meets it, up or down
            }
            ++out;
        }
        nearCount = static_cast<size_t>(out - near.data());
        nearX = ox;
        nearZ = oz;
        nearKept = true;
    }
    const float oy = origin[1];
    const tagNear* const nearEnd = near.data() + nearCount;
    for (const tagNear* p = near.data(); p != nearEnd; ++p) {
        const tagNear& n = *p;
        float tt;
        if (n.column > 0) {
            // The rest of RayTriangle: t, from the origin's height.
            const float* a = n.tri->v;
            const float s1 = oy - a[1];
            const float q0 = s1 * n.e1[2] - n.s2 * n.e1[1], q2 = n.s0 * n.e1[1] - s1 * n.e1[0];
            tt = (n.e2[0] * q0 + n.e2[1] * n.q1 + n.e2[2] * q2) * (up ? n.inv : -n.inv);
            if (tt < 0.0f || tt > best) continue;
        } else if (!RayTriangle(origin, d, n.tri->v, n.tri->v + 3, n.tri->v + 6, best, &tt)) {
            continue;
        }
        if (tt < best) {
            best = tt;
            hit = n.tri;
        }
    }
    return Answer(hit, origin, d, best, hitPoint, hitNormal, distance);
}

inline CCollisionQueryResult* CVerticalRays::Answer(const tagTriangle* hit, const float origin[3], const float d[3], float best,
                                             float hitPoint[3], float hitNormal[3], float* distance) {
    if (!hit) return nullptr;
    if (hitPoint) for (int i = 0; i < 3; ++i) hitPoint[i] = origin[i] + d[i] * best;
    if (hitNormal) hit->owner->GetTriangleNormal(hit->index, hitNormal);
    if (distance) *distance = best;
    return hit->owner;
}

namespace {
// Released query results of this thread, kept with their buffers: every body asks for one
// each physics step and gives it back before the next, so after the first steps a query
// allocates nothing. Bounded, so that a burst of queries does not keep its memory for good.
class CQueryPool {
public:
    static constexpr size_t kKept = 4096;
    ~CQueryPool() {
        for (CCollisionQueryResult* q : kept) delete q;
    }
    CCollisionQueryResult* Take() {
        if (kept.empty()) return new CCollisionQueryResult;
        CCollisionQueryResult* q = kept.back();
        kept.pop_back();
        return q;
    }
    void Give(CCollisionQueryResult* q) {
        // Only plain results are reused; anything derived from them goes as it came.
        if (kept.size() >= kKept || typeid(*q) != typeid(CCollisionQueryResult)) {
            delete q;
            return;
        }
        q->next = nullptr;
        q->kind = 0;
        q->triangles.clear();
        q->normals.clear();
        kept.push_back(q);
    }

private:
    std::vector<CCollisionQueryResult*> kept;
};
// The pool of this thread lives until the thread ends; a release after that (a static
// destructor at exit) deletes as before.
thread_local CQueryPool* t_queryPool = nullptr;
struct CQueryPoolOwner {
    CQueryPoolOwner() { t_queryPool = &pool; }
    ~CQueryPoolOwner() { t_queryPool = nullptr; }
    CQueryPool pool;
};
thread_local CQueryPoolOwner t_queryPoolOwner;

CCollisionQueryResult* TakeQuery() {
    (void)t_queryPoolOwner;   // makes this thread's pool
    return t_queryPool ? t_queryPool->Take() : new CCollisionQueryResult;
}
}  // namespace

void ReleaseCQR(CCollisionQueryResult* query) {
    while (query) {
        CCollisionQueryResult* next = query->next;
        if (t_queryPool) t_queryPool->Give(query);
        else delete query;
        query = next;
    }
}

namespace {
// The radius CollectModelTriangles tests a placed model by.
inline float PlacedRadius(const CModelData* model, const float m[9]) {
    float reach = 0;
    for (int r = 0; r < 3; ++r) reach = std::max(reach, Length3(m + r * 3));
    return model->radius * reach * 1.5f + 1.0f;
}

// The three points of a part's triangle from its index k: posed by the skeleton, when there
// is one, then placed in the world by m and t.
inline void PoseTriangle(COrvelSkeleton* sk, const tagPartDef& p, size_t k, const float m[9], const float t[3],
                         float w[3][3]) {
    for (int v = 0; v < 3; ++v) {
        float q[3];
        if (sk) sk->PosePoint(p.bone, &p.vertices[p.triangles[k + v] * 3], q);
        else Copy3(&p.vertices[p.triangles[k + v] * 3], q);
        MulVec(q, m, w[v]);
        Add3(w[v], t, w[v]);
    }
}
}  // namespace

void CSceneSystem::CollectModelTriangles(COrvelModelInstance* inst, const float mn[3], const float mx[3], CCollisionQueryResult* out, size_t limit) {
    if (!inst || inst->dead || inst->kind != KIND_MODEL || !inst->resource) return;
    const CModelData* model = inst->resource->GetModel();
    if (!model) return;
    float m[9], t[3];
    inst->GetWorldTransform(m, t);
    const float rad = PlacedRadius(model, m);
    for (int i = 0; i < 3; ++i)
        if (t[i] + rad < mn[i] || t[i] - rad > mx[i]) return;
    COrvelSkeleton* sk = inst->skeleton;
    for (const auto& p : model->parts) {
        if (!p.solid) continue;
        for (size_t k = 0; k + 2 < p.triangles.size(); k += 3) {
            if (out->GetNumTriangles() >= static_cast<int>(limit)) return;
            float w[3][3];
            PoseTriangle(sk, p, k, m, t, w);
            bool outside = false;
            for (int i = 0; i < 3 && !outside; ++i) {
                const float lo = std::min({w[0][i], w[1][i], w[2][i]}), hi = std::max({w[0][i], w[1][i], w[2][i]});
                outside = hi < mn[i] || lo > mx[i];
            }
            if (!outside) out->AddTriangle(w[0], w[1], w[2]);
        }
    }
}

// A model's solid triangles posed and placed in the world, with their normals and extents, as
// CollectModelTriangles makes them; kept until the pose or the world transform changes.
struct tagPosedTriangles {
    const CModelData* model = nullptr;
    COrvelSkeleton* skeleton = nullptr;
    unsigned int poseSerial = 0;
    float m[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0}, t[3] = {0, 0, 0};
    bool valid = false;
    bool boned = false;   // some triangle follows a bone of the skeleton
    std::vector<float> triangles;   // 9 per triangle; degenerate ones left out
    std::vector<float> normals;     // 3 per triangle
    std::vector<float> bounds;      // 6 per triangle: lowest x, y, z, highest x, y, z
    bool boxed = false;             // all of them lie in box (no bound is NaN)
    float box[6] = {};
    // The placement in a given frame, kept with what it was made from (the frame, the
    // instance's own place, turn and scale, the model's radius): most objects a box meets
    // are passed over by the sphere alone, and they seldom move.
    bool placed = false;
    float placedFrom[26] = {};
    bool placedPlain = false;   // made by KeptWorldTransform: the frame's part is zero
    float placedM[9] = {}, placedT[3] = {}, placedRadius = 0;
};

void CSceneSystem::FreePosed(tagPosedTriangles* posed) { delete posed; }

// Every body's box query asks the level's world transform.
void CSceneSystem::KeptWorldTransform(COrvelModelInstance* inst, float m[9], float t[3]) {
    if (inst->parent) {
        inst->GetWorldTransform(m, t);
        return;
    }
    if (!inst->posed) inst->posed = new tagPosedTriangles;
    tagPosedTriangles& kept = *inst->posed;
    // Only the instance's own place, turn and scale: the frame's part of the record stays zero.
    float from[26] = {};
    std::memcpy(from + 12, inst->pos, 3 * sizeof(float));
    std::memcpy(from + 15, inst->orient, 9 * sizeof(float));
    from[24] = inst->scale;
    if (!kept.placed || !kept.placedPlain || std::memcmp(from + 12, kept.placedFrom + 12, 13 * sizeof(float)) != 0) {
        // What GetWorldTransform does without a parent: the identity frame at the origin.
        float fm[9], ft[3] = {0, 0, 0};
        Identity(fm);
        inst->WorldIn(fm, ft, kept.placedM, kept.placedT);
        std::memcpy(kept.placedFrom, from, sizeof from);
        kept.placed = true;
        kept.placedPlain = true;
    }
    std::memcpy(m, kept.placedM, sizeof kept.placedM);
    std::memcpy(t, kept.placedT, sizeof kept.placedT);
}

tagPosedTriangles* CSceneSystem::PosedTriangles(COrvelModelInstance* inst, const float* frameM, const float* frameT,
                                               const float mn[3], const float mx[3], float centre[3], float* radius) {
    if (!inst || inst->dead || inst->kind != KIND_MODEL || !inst->resource) return nullptr;
    const CModelData* model = inst->resource->GetModel();
    if (!model) return nullptr;
    if (!inst->posed) inst->posed = new tagPosedTriangles;
    tagPosedTriangles& kept = *inst->posed;
    float mOwn[9], tOwn[3];
    const float* m = mOwn;
    const float* t = tOwn;
    float rad;
    if (frameM) {
        // The same sums as below whenever any of their inputs differs, bit for bit.
        float from[26];
        std::memcpy(from, frameM, 9 * sizeof(float));
        std::memcpy(from + 9, frameT, 3 * sizeof(float));
        std::memcpy(from + 12, inst->pos, 3 * sizeof(float));
        std::memcpy(from + 15, inst->orient, 9 * sizeof(float));
        from[24] = inst->scale;
        from[25] = model->radius;
        if (!kept.placed || std::memcmp(from, kept.placedFrom, sizeof from) != 0) {
            inst->WorldIn(frameM, frameT, kept.placedM, kept.placedT);
            kept.placedRadius = PlacedRadius(model, kept.placedM);
            std::memcpy(kept.placedFrom, from, sizeof from);
            kept.placed = true;
            kept.placedPlain = false;
        }
        m = kept.placedM;
        t = kept.placedT;
        rad = kept.placedRadius;
    } else {
        inst->GetWorldTransform(mOwn, tOwn);
        rad = PlacedRadius(model, mOwn);
    }
    for (int i = 0; i < 3; ++i)
        if (t[i] + rad < mn[i] || t[i] - rad > mx[i]) return nullptr;
    Copy3(t, centre);
    *radius = rad;
    COrvelSkeleton* sk = inst->skeleton;
    // A skeleton marked dirty is posed again by the next PosePoint, which counts its serial on;
    // triangles bound to no bone (the trees) do not follow the pose at all.
    const bool same = kept.valid && kept.model == model && kept.skeleton == sk &&
                      (!kept.boned || (!sk->dirty && sk->poseSerial == kept.poseSerial)) &&
                      std::memcmp(kept.m, m, sizeof kept.m) == 0 && std::memcmp(kept.t, t, sizeof kept.t) == 0;
    if (!same) {
        kept.valid = false;
        kept.triangles.clear();
        kept.normals.clear();
        kept.bounds.clear();
        kept.boned = false;
        kept.boxed = true;
        for (int i = 0; i < 3; ++i) {
            kept.box[i] = INFINITY;
            kept.box[i + 3] = -INFINITY;
        }
        for (const auto& p : model->parts) {
            if (!p.solid) continue;
            // PosePoint moves only the points of a bone the model has.
            if (sk && sk->GetModel() && p.bone >= 0 && p.bone < static_cast<int>(sk->GetModel()->bones.size()) &&
                p.triangles.size() >= 3)
                kept.boned = true;
            for (size_t k = 0; k + 2 < p.triangles.size(); k += 3) {
                float w[3][3];
                PoseTriangle(sk, p, k, m, t, w);
                float n[3];
                if (!FaceNormal(w[0], w[1], w[2], n)) continue;
                kept.triangles.insert(kept.triangles.end(), &w[0][0], &w[0][0] + 9);
                kept.normals.insert(kept.normals.end(), n, n + 3);
                float b[6];
                for (int i = 0; i < 3; ++i) {
                    b[i] = std::min({w[0][i], w[1][i], w[2][i]});
                    b[i + 3] = std::max({w[0][i], w[1][i], w[2][i]});
                }
                kept.bounds.insert(kept.bounds.end(), b, b + 6);
                for (int i = 0; i < 3; ++i) {
                    if (std::isnan(b[i]) || std::isnan(b[i + 3])) kept.boxed = false;
                    kept.box[i] = std::min(kept.box[i], b[i]);
                    kept.box[i + 3] = std::max(kept.box[i + 3], b[i + 3]);
                }
            }
        }
        kept.model = model;
        kept.skeleton = sk;
        kept.poseSerial = sk ? sk->poseSerial : 0;
        std::memcpy(kept.m, m, sizeof kept.m);
        std::memcpy(kept.t, t, sizeof kept.t);
        kept.valid = true;
    }
    return &kept;
}

void CSceneSystem::CollectPosedTriangles(COrvelModelInstance* inst, const float* frameM, const float* frameT,
                                         const float mn[3], const float mx[3], CCollisionQueryResult* out, size_t limit) {
    float centre[3], radius;
    const tagPosedTriangles* posed = PosedTriangles(inst, frameM, frameT, mn, mx, centre, &radius);
    if (!posed) return;
    const tagPosedTriangles& kept = *posed;
    const size_t count = kept.normals.size() / 3;
    // A box that misses the triangles' box misses each of them.
    if (kept.boxed) {
        const float* b = kept.box;
        if (b[3] < mn[0] || b[0] > mx[0] || b[4] < mn[1] || b[1] > mx[1] || b[5] < mn[2] || b[2] > mx[2]) return;
    }
    for (size_t k = 0; k < count; ++k) {
        if (out->GetNumTriangles() >= static_cast<int>(limit)) return;
        const float* b = &kept.bounds[k * 6];
        if (b[3] < mn[0] || b[0] > mx[0] || b[4] < mn[1] || b[1] > mx[1] || b[5] < mn[2] || b[2] > mx[2]) continue;
        const float* w = &kept.triangles[k * 9];
        out->AddTriangle(w, w + 3, w + 6, &kept.normals[k * 3]);
    }
}

void CSceneSystem::RefreshModelChildren(COrvelModelInstance* level) {
    COrvelTerrain* terrain = level->terrain;
    if (terrain->modelChildrenAt == childChanges && terrain->modelChildrenOf == level->children.size()) return;
    terrain->modelChildren.clear();
    for (auto* c : level->children)
        if (c && !c->terrainObject && c->kind == KIND_MODEL) terrain->modelChildren.push_back(c);
    terrain->modelChildrenAt = childChanges;
    terrain->modelChildrenOf = level->children.size();
}

CCollisionQueryResult* CSceneSystem::QueryCollisionBox(const float mn[3], const float mx[3], int queryModel, int) {
    if (!mn || !mx) return nullptr;
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(mn[i]) || !std::isfinite(mx[i]) || mn[i] > mx[i]) return nullptr;
    // The level's triangles: its terrain and the solid models it owns. The level scene is scene 0.
    CScene* s = GetScene(0);
    if (!s) return nullptr;
    // The model argument names the level to ask (the animals pass the level's handle); -1, or a
    // handle that is no level of scene 0, asks every level. Every body queries every frame, so
    // only the scene's levels are looked at, never the animals placed beside them.
    const int* first = s->levels.data();
    size_t count = s->levels.size();
    if (queryModel >= 0 && std::find(s->levels.begin(), s->levels.end(), queryModel) != s->levels.end()) {
        first = &queryModel;
        count = 1;
    }
    CCollisionQueryResult* out = TakeQuery();
    for (size_t n = 0; n < count; ++n) {
        COrvelModelInstance* inst = GetInstance(first[n]);
        if (!inst || inst->kind != KIND_LEVEL || !inst->terrain) continue;
        const CLevelData* L = inst->terrain->GetLevel();
        // The shortcuts: the level's frame worked out once for all its objects, and their
        // triangles kept posed in the world (CollectModelTriangles is the plain way).
        const bool pointers = g_rayShortcuts;
        float levelM[9], levelT[3];
        if (pointers) KeptWorldTransform(inst, levelM, levelT);
        if (!L->BoxTriangles(mn, mx, out, kMaxQueryTriangles)) {
            if (CLog* log = Log()) log->Warning("Collision query box too large; no triangles given.");
            ReleaseCQR(out);
            return nullptr;
        }
        // Objects within the box, by bucket.
        if (L->bucketsX > 0) {
            const float span = L->bucketCells * L->cellSize;
            const float reach = inst->terrain->objectReach;
            const int bx0 = CLevelData::ClampedFloor((mn[0] - reach + L->HalfX()) / span, L->bucketsX - 1);
            const int bx1 = CLevelData::ClampedFloor((mx[0] + reach + L->HalfX()) / span, L->bucketsX - 1);
            const int bz0 = CLevelData::ClampedFloor((mn[2] - reach + L->HalfZ()) / span, L->bucketsZ - 1);
            const int bz1 = CLevelData::ClampedFloor((mx[2] + reach + L->HalfZ()) / span, L->bucketsZ - 1);
            // The objects' pointers as the rays keep them: every body asks this every step.
            if (pointers) RefreshObjectInstances(inst->terrain);
            for (int bz = bz0; bz <= bz1; ++bz)
                for (int bx = bx0; bx <= bx1; ++bx)
                    for (int oi : L->buckets[static_cast<size_t>(bz) * L->bucketsX + bx]) {
                        const int h = inst->terrain->objectHandles[oi];
                        if (!pointers) {
                            CollectModelTriangles(GetInstance(h), mn, mx, out, kMaxQueryTriangles);
                            continue;
                        }
                        COrvelModelInstance* obj = inst->terrain->objectInstances[static_cast<size_t>(oi)];
                        // What GetInstance refuses: dead, finished, a sound that has played.
                        if (!obj || obj->dead || obj->finished || (obj->kind == KIND_SOUND && !GetInstance(h))) continue;
                        CollectPosedTriangles(obj, obj->parent == inst && obj->FollowsParentFrame() ? levelM : nullptr,
                                              levelT, mn, mx, out, kMaxQueryTriangles);
                    }
        }
        if (!pointers) {
            for (auto* c : inst->children)
                if (c && !c->terrainObject && c->kind == KIND_MODEL) CollectModelTriangles(c, mn, mx, out, kMaxQueryTriangles);
            continue;
        }
        RefreshModelChildren(inst);
        for (COrvelModelInstance* c : inst->terrain->modelChildren)
            CollectPosedTriangles(c, c->FollowsParentFrame() ? levelM : nullptr, levelT, mn, mx, out, kMaxQueryTriangles);
    }
    return out;
}

// What PosedTriangles and the gather read of an instance; only whether it is passed over
// when the query passes it over.
CCollisionArea::tagRead CSceneSystem::ReadOf(COrvelModelInstance* obj, bool skip, const COrvelModelInstance* level) {
    CCollisionArea::tagRead r = {};
    r.instance = obj;
    if (skip) {
        r.flags = 1;
        return r;
    }
    r.kind = obj->kind;
    r.resource = obj->resource;
    const CModelData* model = obj->kind == KIND_MODEL && obj->resource ? obj->resource->GetModel() : nullptr;
    r.model = model;
    if (obj->dead || !model) {
        r.flags = obj->dead ? 2 : 0;
        return r;
    }
    if (obj->parent == level && obj->FollowsParentFrame()) {
        r.flags = 4;
        std::memcpy(r.frame, obj->pos, 3 * sizeof(float));
        std::memcpy(r.frame + 3, obj->orient, 9 * sizeof(float));
        r.frame[12] = obj->scale;
    } else {
        obj->GetWorldTransform(r.frame, r.frame + 9);
    }
    if (COrvelSkeleton* sk = obj->skeleton) {
        r.skeleton = sk;
        r.poseSerial = sk->poseSerial;
        if (sk->dirty) r.flags |= 8;
    }
    return r;
}

// One level, as QueryCollisionBox picks them: the query model when it is a level of the scene,
// else the scene's only level; null when there is none with terrain.
COrvelModelInstance* CSceneSystem::GatherLevel(int queryModel, int* handle) {
    CScene* s = GetScene(0);
    if (!s) return nullptr;
    *handle = queryModel;
    if (queryModel < 0 || std::find(s->levels.begin(), s->levels.end(), queryModel) == s->levels.end()) {
        if (s->levels.size() != 1) return nullptr;
        *handle = s->levels[0];
    }
    COrvelModelInstance* inst = GetInstance(*handle);
    return inst && inst->kind == KIND_LEVEL && inst->terrain ? inst : nullptr;
}

bool CSceneSystem::AreaUnchanged(const float mn[3], const float mx[3], int queryModel, const CCollisionArea* area) {
    size_t at = 0;
    auto note = [&](const CCollisionArea::tagRead& r) {
        if (at >= area->reads.size()) return false;
        const CCollisionArea::tagRead& was = area->reads[at++];
        // A skeleton left waiting to be posed by the gather had no triangle posed by it: the
        // area holds whatever its pose is now.
        if (was.flags & 8) {
            CCollisionArea::tagRead now = r;
            now.flags |= 8;
            now.poseSerial = was.poseSerial;
            return std::memcmp(&was, &now, sizeof now) == 0;
        }
        return std::memcmp(&was, &r, sizeof r) == 0;
    };
    int handle = -1;
    COrvelModelInstance* inst = GatherLevel(queryModel, &handle);
    if (!inst) return false;
    const CLevelData* L = inst->terrain->GetLevel();
    CCollisionArea::tagRead level = {};
    level.instance = inst;
    level.resource = inst->terrain;
    level.model = L;
    level.flags = 16;
    level.kind = handle;
    KeptWorldTransform(inst, level.frame, level.frame + 9);
    if (!note(level)) return false;
    auto read = [&](COrvelModelInstance* obj, bool skip) { return note(ReadOf(obj, skip, inst)); };
    if (L->bucketsX > 0) {
        const float span = L->bucketCells * L->cellSize, reach = inst->terrain->objectReach;
        const int bx0 = CLevelData::ClampedFloor((mn[0] - reach + L->HalfX()) / span, L->bucketsX - 1);
        const int bx1 = CLevelData::ClampedFloor((mx[0] + reach + L->HalfX()) / span, L->bucketsX - 1);
        const int bz0 = CLevelData::ClampedFloor((mn[2] - reach + L->HalfZ()) / span, L->bucketsZ - 1);
        const int bz1 = CLevelData::ClampedFloor((mx[2] + reach + L->HalfZ()) / span, L->bucketsZ - 1);
        RefreshObjectInstances(inst->terrain);
        for (int bz = bz0; bz <= bz1; ++bz)
            for (int bx = bx0; bx <= bx1; ++bx)
                for (int oi : L->buckets[static_cast<size_t>(bz) * L->bucketsX + bx]) {
                    const int h = inst->terrain->objectHandles[oi];
                    COrvelModelInstance* obj = inst->terrain->objectInstances[static_cast<size_t>(oi)];
                    const bool skip = !obj || obj->dead || obj->finished || (obj->kind == KIND_SOUND && !GetInstance(h));
                    if (!read(obj, skip)) return false;
                }
    }
    RefreshModelChildren(inst);
    for (COrvelModelInstance* c : inst->terrain->modelChildren)
        if (!read(c, false)) return false;
    return at == area->reads.size();
}

bool CSceneSystem::GatherCollisionArea(const float mn[3], const float mx[3], int queryModel, CCollisionArea* area) {
    if (!area) return false;
    // The same box again over a level where nothing the last gather read has changed: the
    // very triangles, so the area stays as it is, with what its cuts noted.
    if (area->valid && !area->reads.empty() && area->model == queryModel && g_rayShortcuts && mn && mx &&
        std::memcmp(area->area, mn, 3 * sizeof(float)) == 0 && std::memcmp(area->area + 3, mx, 3 * sizeof(float)) == 0 &&
        AreaUnchanged(mn, mx, queryModel, area))
        return true;
    area->valid = false;
    area->reads.clear();
    // Whatever is gathered now, no cut picks the triangles of a cut before.
    ++area->picks;
    area->lastRuns.clear();
    area->runsNoted = false;
    area->sidesKept = false;
    area->groups.clear();
    area->triangles.clear();
    area->normals.clear();
    area->bounds.clear();
    if (!g_rayShortcuts || !mn || !mx) return false;
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(mn[i]) || !std::isfinite(mx[i]) || mn[i] > mx[i]) return false;
    int handle = -1;
    COrvelModelInstance* inst = GatherLevel(queryModel, &handle);
    if (!inst) return false;
    const CLevelData* L = inst->terrain->GetLevel();
    float levelM[9], levelT[3];
    KeptWorldTransform(inst, levelM, levelT);
    // What it reads, noted as ReadArea notes it (each model after its triangles were posed).
    CCollisionArea::tagRead level = {};
    level.instance = inst;
    level.resource = inst->terrain;
    level.model = L;
    level.flags = 16;
    level.kind = handle;
    std::memcpy(level.frame, levelM, sizeof levelM);
    std::memcpy(level.frame + 9, levelT, sizeof levelT);
    area->reads.push_back(level);
    auto addTriangle = [&](const float* t, const float* n) {
        const size_t at = area->normals.size();
        area->triangles.resize(at * 3 + 9);
        area->normals.resize(at + 3);
        std::memcpy(area->triangles.data() + at * 3, t, 9 * sizeof(float));
        std::memcpy(area->normals.data() + at, n, 3 * sizeof(float));
    };
    CCollisionArea::tagGroup g = {};

    // The terrain, cell by cell as CLevelData::BoxTriangles walks it.
    area->cellsX = L->cellsX;
    area->cellsZ = L->cellsZ;
    area->cellSize = L->cellSize;
    area->halfX = L->HalfX();
    area->halfZ = L->HalfZ();
    area->terrain = L->cellsX > 0 && L->cellsZ > 0;
    int x0, x1, z0, z1;
    if (area->terrain && L->cellNormals.size() != static_cast<size_t>(L->cellsX) * L->cellsZ * 6) return false;
    if (area->terrain && L->BoxCells(mn, mx, &x0, &x1, &z0, &z1)) {
        if (static_cast<size_t>(x1 - x0 + 1) * static_cast<size_t>(z1 - z0 + 1) * 2 > kMaxQueryTriangles / 2) return false;
        // Written into room for every triangle of the cells (the lists are empty here), then cut
        // to those kept: no growth per triangle.
        const size_t most = static_cast<size_t>(x1 - x0 + 1) * static_cast<size_t>(z1 - z0 + 1) * 2;
        area->triangles.resize(most * 9);
        area->normals.resize(most * 3);
        area->groups.reserve(most);
        float* tris = area->triangles.data();
        float* norms = area->normals.data();
        uint32_t count = 0;
        g.kind = 0;
        g.count = 1;
        L->VisitCellTriangles(x0, x1, z0, z1, mn[1], mx[1], [&](int cx, int cz, const float* t, const float* n, float lo, float hi) {
            std::memcpy(tris + static_cast<size_t>(count) * 9, t, 9 * sizeof(float));
            std::memcpy(norms + static_cast<size_t>(count) * 3, n, 3 * sizeof(float));
            g.a = cx;
            g.b = cz;
            g.lo = lo;
            g.hi = hi;
            g.first = count++;
            area->groups.push_back(g);
        });
        area->triangles.resize(static_cast<size_t>(count) * 9);
        area->normals.resize(static_cast<size_t>(count) * 3);
    }

    // A placed model's triangles within the area, with what the query tests them by.
    auto addModel = [&](COrvelModelInstance* obj, const float* frameM, int bx, int bz) {
        CCollisionArea::tagGroup m = {};
        const tagPosedTriangles* posed = PosedTriangles(obj, frameM, levelT, mn, mx, m.centre, &m.radius);
        if (!posed) return;
        m.kind = bz < 0 ? 2 : 1;
        m.a = bx;
        m.b = bz;
        m.boxed = posed->boxed ? 1 : 0;
        std::memcpy(m.box, posed->box, sizeof m.box);
        m.first = static_cast<uint32_t>(area->normals.size() / 3);
        m.bounds = static_cast<uint32_t>(area->bounds.size() / 6);
        const size_t count = posed->normals.size() / 3;
        for (size_t k = 0; k < count; ++k) {
            const float* b = &posed->bounds[k * 6];
            if (b[3] < mn[0] || b[0] > mx[0] || b[4] < mn[1] || b[1] > mx[1] || b[5] < mn[2] || b[2] > mx[2]) continue;
            addTriangle(&posed->triangles[k * 9], &posed->normals[k * 3]);
            const size_t at = area->bounds.size();
            area->bounds.resize(at + 6);
            std::memcpy(area->bounds.data() + at, b, 6 * sizeof(float));
        }
        m.count = static_cast<uint32_t>(area->normals.size() / 3) - m.first;
        if (m.count) area->groups.push_back(m);
    };
    area->bucketsX = L->bucketsX;
    area->bucketsZ = L->bucketsZ;
    area->span = L->bucketCells * L->cellSize;
    area->reach = inst->terrain->objectReach;
    if (L->bucketsX > 0) {
        const float span = area->span, reach = area->reach;
        const int bx0 = CLevelData::ClampedFloor((mn[0] - reach + L->HalfX()) / span, L->bucketsX - 1);
        const int bx1 = CLevelData::ClampedFloor((mx[0] + reach + L->HalfX()) / span, L->bucketsX - 1);
        const int bz0 = CLevelData::ClampedFloor((mn[2] - reach + L->HalfZ()) / span, L->bucketsZ - 1);
        const int bz1 = CLevelData::ClampedFloor((mx[2] + reach + L->HalfZ()) / span, L->bucketsZ - 1);
        RefreshObjectInstances(inst->terrain);
        for (int bz = bz0; bz <= bz1; ++bz)
            for (int bx = bx0; bx <= bx1; ++bx)
                for (int oi : L->buckets[static_cast<size_t>(bz) * L->bucketsX + bx]) {
                    const int h = inst->terrain->objectHandles[oi];
                    COrvelModelInstance* obj = inst->terrain->objectInstances[static_cast<size_t>(oi)];
                    if (!obj || obj->dead || obj->finished || (obj->kind == KIND_SOUND && !GetInstance(h))) {
                        area->reads.push_back(ReadOf(obj, true, inst));
                        continue;
                    }
                    addModel(obj, obj->parent == inst && obj->FollowsParentFrame() ? levelM : nullptr, bx, bz);
                    area->reads.push_back(ReadOf(obj, false, inst));
                }
    }
    RefreshModelChildren(inst);
    for (COrvelModelInstance* c : inst->terrain->modelChildren) {
        addModel(c, c->FollowsParentFrame() ? levelM : nullptr, -1, -1);
        area->reads.push_back(ReadOf(c, false, inst));
    }
    // Far from the query's limit, which then never cuts a box inside the area short.
    if (area->normals.size() / 3 > kMaxQueryTriangles / 2) return false;
    area->model = queryModel;
    std::memcpy(area->area, mn, 3 * sizeof(float));
    std::memcpy(area->area + 3, mx, 3 * sizeof(float));
    area->valid = true;
    return true;
}

bool CCollisionArea::Holds(const float mn[3], const float mx[3]) const {
    if (!valid || !mn || !mx) return false;
    for (int i = 0; i < 3; ++i)
        if (!(mn[i] >= area[i] && mx[i] <= area[i + 3] && mn[i] <= mx[i])) return false;
    return true;
}

bool CCollisionArea::Cut(const float mn[3], const float mx[3], CCollisionQueryResult** out, uint64_t* picked,
                         uint64_t keptPicks) {
    if (!out || !Holds(mn, mx)) return false;
    // The terrain cells and the objects' buckets the query reads for this box.
    const bool cells = terrain && !(mx[0] < -halfX || mn[0] > halfX || mx[2] < -halfZ || mn[2] > halfZ);
    int range[8] = {0, -1, 0, -1, 0, -1, 0, -1};   // cells x0, x1, z0, z1, then buckets
    if (cells) {
        range[0] = CLevelData::ClampedFloor((mn[0] + halfX) / cellSize, cellsX - 1);
        range[1] = CLevelData::ClampedFloor((mx[0] + halfX) / cellSize, cellsX - 1);
        range[2] = CLevelData::ClampedFloor((mn[2] + halfZ) / cellSize, cellsZ - 1);
        range[3] = CLevelData::ClampedFloor((mx[2] + halfZ) / cellSize, cellsZ - 1);
    }
    if (bucketsX > 0) {
        range[4] = CLevelData::ClampedFloor((mn[0] - reach + halfX) / span, bucketsX - 1);
        range[5] = CLevelData::ClampedFloor((mx[0] + reach + halfX) / span, bucketsX - 1);
        range[6] = CLevelData::ClampedFloor((mn[2] - reach + halfZ) / span, bucketsZ - 1);
        range[7] = CLevelData::ClampedFloor((mx[2] + reach + halfZ) / span, bucketsZ - 1);
    }
    // Every comparison of the walk below is of a value of the area with one side of the box.
    // The last walk noted, for each side, the nearest values on either hand: a box whose sides
    // stay between them, with the same cells and buckets, makes every comparison come out as
    // it did, so the walk would pick the last cut's triangles again.
    bool again = runsNoted && sidesKept && std::memcmp(range, keptRange, sizeof range) == 0;
    for (int j = 0; again && j < 3; ++j)
        again = lowFloor[j] < mn[j] && mn[j] <= lowCeiling[j] && highFloor[j] <= mx[j] && mx[j] < highCeiling[j];
    if (!again) {
        std::memcpy(keptRange, range, sizeof range);
        for (int j = 0; j < 3; ++j) {
            lowFloor[j] = -INFINITY;
            lowCeiling[j] = INFINITY;
            highFloor[j] = -INFINITY;
            highCeiling[j] = INFINITY;
        }
        // v < mn[j], noting v when it is the nearest value yet on its hand of that side.
        auto below = [&](float v, int j) {
            if (v < mn[j]) {
                if (v > lowFloor[j]) lowFloor[j] = v;
                return true;
            }
            if (v < lowCeiling[j]) lowCeiling[j] = v;
            return false;
        };
        // v > mx[j], likewise.
        auto above = [&](float v, int j) {
            if (v > mx[j]) {
                if (v < highCeiling[j]) highCeiling[j] = v;
                return true;
            }
            if (v > highFloor[j]) highFloor[j] = v;
            return false;
        };
        // Box b (low corner, high corner) beside the cut's box.
        auto beside = [&](const float* b) {
            return below(b[3], 0) || above(b[0], 0) || below(b[4], 1) || above(b[1], 1) || below(b[5], 2) || above(b[2], 2);
        };
        // The kept triangles picked, as runs of neighbours in the area's list (first, end).
        runs.clear();
        uint32_t runFirst = 0, runEnd = 0;
        auto add = [&](uint32_t k) {
            if (k != runEnd) {
                if (runEnd != runFirst) {
                    runs.push_back(runFirst);
                    runs.push_back(runEnd);
                }
                runFirst = k;
            }
            runEnd = k + 1;
        };
        const int x0 = range[0], x1 = range[1], z0 = range[2], z1 = range[3];
        const int bx0 = range[4], bx1 = range[5], bz0 = range[6], bz1 = range[7];
        for (const tagGroup& g : groups) {
            if (g.kind == 0) {
                if (g.a < x0 || g.a > x1 || g.b < z0 || g.b > z1 || below(g.hi, 1) || above(g.lo, 1)) continue;
                add(g.first);
                continue;
            }
            if (g.kind == 1 && (g.a < bx0 || g.a > bx1 || g.b < bz0 || g.b > bz1)) continue;
            bool outside = false;
            for (int i = 0; i < 3 && !outside; ++i) outside = below(g.centre[i] + g.radius, i) || above(g.centre[i] - g.radius, i);
            if (outside) continue;
            if (g.boxed && beside(g.box)) continue;
            const float* b = &bounds[static_cast<size_t>(g.bounds) * 6];
            for (uint32_t k = g.first; k < g.first + g.count; ++k, b += 6) {
                if (beside(b)) continue;
                add(k);
            }
        }
        if (runEnd != runFirst) {
            runs.push_back(runFirst);
            runs.push_back(runEnd);
        }
        sidesKept = true;
        if (!(runsNoted && runs == lastRuns)) {
            ++picks;
            runsNoted = true;
            lastRuns.swap(runs);
        }
    }
    if (picked) *picked = picks;
    if (keptPicks != 0 && picks == keptPicks) {
        // The caller's copy of the cut so numbered holds these very triangles.
        *out = nullptr;
        return true;
    }
    size_t total = 0;
    for (size_t i = 0; i < lastRuns.size(); i += 2) total += lastRuns[i + 1] - lastRuns[i];
    CCollisionQueryResult* r = TakeQuery();
    r->triangles.resize(total * 9);
    r->normals.resize(total * 3);
    float* t = r->triangles.data();
    float* n = r->normals.data();
    for (size_t i = 0; i < lastRuns.size(); i += 2) {
        const size_t first = lastRuns[i], count = lastRuns[i + 1] - first;
        std::memcpy(t, triangles.data() + first * 9, count * 9 * sizeof(float));
        std::memcpy(n, normals.data() + first * 3, count * 3 * sizeof(float));
        t += count * 9;
        n += count * 3;
    }
    *out = r;
    return true;
}

// ---------------------------------------------------------------- spheres

void CSceneSystem::QueryInstancesInSphere(const float centre[3], float radius) {
    queryResults.clear();
    if (!centre || !std::isfinite(radius) || radius < 0) return;
    CScene* s = GetActive();
    if (!s) return;
    // The scene's own pointers when they match its handles: no lookup per instance.
    const bool pointers = g_rayShortcuts && s->instancePointers.size() == s->instances.size();
    auto visit = [&](int h, COrvelModelInstance* inst) {
        // Kinds first: whether a one-shot sound still plays asks the clock.
        if (!inst || inst->dead || inst->finished || inst->kind == KIND_LEVEL || inst->kind == KIND_SOUND) return;
        // A top-level model's own placement and radius read in place: the path planner asks
        // this for every stretch an animal walks.
        float p[3];
        if (!inst->parent) Copy3(inst->pos, p);
        else if (!inst->GetPosition(p)) return;
        float dd[3];
        Sub3(p, centre, dd);
        const CModelData* model = inst->resource ? inst->resource->GetModel() : nullptr;
        const float reach = radius + (model ? model->radius * std::fabs(inst->scale) : inst->GetBoundingRadius());
        if (Dot3(dd, dd) <= reach * reach) queryResults.push_back(h);
    };
    // Only those the grid finds near the centre, in the order of the walk below.
    if (pointers && s->grid.Count() == s->instances.size()) {
        FlushMoved(s);
        if (s->grid.SphereCandidates(centre, radius, candidates)) {
            for (const auto& c : candidates) visit(c.first, c.second);
            return;
        }
    }
    for (size_t i = 0; i < s->instances.size(); ++i)
        visit(s->instances[i], pointers ? s->instancePointers[i] : GetInstanceAny(s->instances[i]));
}

COrvelModelInstance* CSceneSystem::GetQueryInstance(int index) const {
    if (index < 0 || index >= static_cast<int>(queryResults.size())) return nullptr;
    return GetInstance(queryResults[index]);
}
