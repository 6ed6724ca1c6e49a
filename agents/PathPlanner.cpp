/*
 * Lays a straight stretch across the ground as a list of points that bends around circular
 * obstacles, and later reads positions back from it. BuildPath gathers the circles, then
 * BuildPathAround steps along the line, adds two or three points for an obstacle met, drops the
 * points onto the terrain and numbers them by distance. The obstacle list, the length and the
 * progress are members shared by these steps, so two builds must not overlap. GetPathPosition
 * needs only a finished list.
 */
#include "agents/PathPlanner.h"
#include <cmath>
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelTerrain.h"
#include "engine/OrvelWorld.h"
#include "engine/VectorMath.h"
#include "game/Agent.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"

namespace {
// How far past the query circle a terrain object's centre may stand and still reach into it:
// the terrain answers by centre only.
constexpr float kTerrainObjectReach = 100.0f;
}  // namespace

int IntersectRayCircle(float centreX, float centreZ, float radiusSq, float x, float z, float dx, float dz, float* entry,
                       float* exit) {
    // Splits the offset to the centre into the part along the ray (p) and the part sideways, which
    // works only for a unit direction. With the centre 50 ahead and 6 aside and a radius of 10, q
    // is 100 - 36 = 64, so entry is 42 and exit 58.
    const float ux = centreX - x;
    const float uz = centreZ - z;
    const float p = ux * dx + uz * dz;
    const float q = radiusSq - (ux * ux + uz * uz - p * p);
    if (q < 0.0f) return 0;
    const float s = std::sqrt(q);
    const float out = p + s;
    // A circle wholly behind the start is a miss; one that holds the start counts. On a miss entry
    // and exit keep their old values.
    if (out < 0.0f) return 0;
    if (exit) *exit = out;
    if (entry) *entry = p - s;
    return 1;
}

float CPathPlanner::TerrainObjectRadius(int modelHandle) {
    auto it = radiusCache.find(modelHandle);
    if (it != radiusCache.end()) return it->second;
    // Compares squared horizontal distances from the model's origin and takes one root at the end.
    // A model that is not found leaves 0 and so gets the bare margin of 20, which is cached as
    // well.
    float largest = 0.0f;
    COrvelResource* model = g_pRender ? g_pRender->GetResourceObject(modelHandle) : nullptr;
    if (model)
        for (int i = 0; i < 8; ++i)
            if (const float* corner = model->GetEntry(i)) {
                const float d = corner[0] * corner[0] + corner[2] * corner[2];
                if (d > largest) largest = d;
            }
    float r = std::sqrt(largest) + 20.0f;
    if (r < 10.0f) r = 10.0f;
    radiusCache[modelHandle] = r;
    return r;
}

void CPathPlanner::AddCircle(const float centre[3], float x, float z, float r, float queryRadius) {
    const float dx = x - centre[0];
    const float dz = z - centre[2];
    const float reach = queryRadius + r;
    if (dx * dx + dz * dz >= reach * reach) return;
    CObstacle o;
    o.x = x;
    o.z = z;
    o.radius = r;
    o.radiusSq = r * r;
    obstacles.push_back(o);
}

int CPathPlanner::CollectObstacles(const float centre[3], float radius, int stopAtFirst) {
    obstacles.clear();
    if (!centre || !std::isfinite(radius) || radius < 0.0f) return 0;
    COrvelTerrain* terrain = g_pGame ? g_pGame->GetTerrain() : nullptr;
    if (terrain) {
        const int n = terrain->QueryObjects(centre, radius + kTerrainObjectReach);
        for (int i = 0; i < n; ++i) {
            float p[3] = {0, 0, 0};
            int handle = -1;
            COrvelModelInstance* instance = nullptr;
            if (!terrain->GetQueriedObject(i, p, &handle, &instance)) continue;
            if (instance && instance->IsDynamic()) continue;
            AddCircle(centre, p[0], p[2], TerrainObjectRadius(handle), radius);
        }
    }
    // Static models of the level and of the hunters (their stands and tripods); moving things,
    // the agents' own models and what is fastened to them are no obstacles.
    if (g_pRender) {
        COrvelModelInstance* level = g_pGame ? g_pGame->GetWorld() : nullptr;
        g_pRender->QueryInstancesInSphere(centre, radius);
        const int n = g_pRender->GetQueryCount();
        for (int i = 0; i < n; ++i) {
            COrvelModelInstance* instance = g_pRender->GetQueryInstance(i);
            if (!instance || instance->GetKind() != KIND_MODEL || instance->IsTerrainObject() || instance->IsDynamic())
                continue;
            COrvelModelInstance* owner = instance->GetOwnerInstance();
            // A model without an owner, or owned by the level itself, stays a candidate. The
            // unowned ones may still be an agent's own model, which is checked below.
            if (owner && owner != level) continue;
            float p[3];
            float r = 0.0f;
            if (!instance->GetPosition(p) || !instance->GetBoundingRadius(&r)) continue;
            // The circle test before the agent search, which walks every agent.
            const float dx = p[0] - centre[0], dz = p[2] - centre[2], reach = radius + r;
            if (dx * dx + dz * dz >= reach * reach) continue;
            if (!owner && g_pGame && g_pGame->FindAgentByModelId(instance->GetModelHandle())) continue;
            AddCircle(centre, p[0], p[2], r, radius);
            if (stopAtFirst) return 1;
        }
    }
    return obstacles.empty() ? 0 : 1;
}

void CPathPlanner::AddPoint(const float position[3]) {
    CPathPoint p;
    p.x = position[0];
    p.y = position[1];
    p.z = position[2];
    points->push_back(p);
}

void CPathPlanner::SteerAroundObstacles(const float position[3], const float direction[3]) {
    const CObstacle* nearest = nullptr;
    float a = 0.0f, b = 0.0f;
    for (const CObstacle& o : obstacles) {
        float entry = 0.0f, exit = 0.0f;
        if (!IntersectRayCircle(o.x, o.z, o.radiusSq, position[0], position[2], direction[0], direction[2], &entry, &exit))
            continue;
        if (!nearest || entry < a) {
            nearest = &o;
            a = entry;
            b = exit;
        }
    }
    const float remaining = length - progress;
    if (!nearest || remaining < a) {
        progress = length;
        return;
    }
    if (a < 0.0f) a = 0.0f;
    a = a > 20.0f ? a - 20.0f : 0.0f;
    if (b < 20.0f) b = 20.0f;
    b += 20.0f;
    if (b > remaining) b = remaining;
    float p[3];
    for (int i = 0; i < 3; ++i) p[i] = position[i] + direction[i] * a;
    AddPoint(p);
    // The sideways swing at the midpoint: (78 - 22 - 20) / 4 = 9 units. Near the end of the
    // stretch, with a = 0 and b cut to 10, h is -2.5 and the middle point is left out.
    float h = (b - a - 20.0f) * 0.25f;
    if (h >= 0.0f) {
        float m[3];
        for (int i = 0; i < 3; ++i) m[i] = position[i] + direction[i] * (a + b) * 0.5f;
        float pitch = 0.0f, heading = 0.0f;
        VectorToAngles(direction, &pitch, &heading);
        float side[3];
        AnglesToVector(0.0f, heading + 90.0f, side);
        side[1] = 0.0f;
        const float from[3] = {position[0], 0.0f, position[2]};
        const float centre[3] = {nearest->x, 0.0f, nearest->z};
        float toCentre[3];
        Direction2D(from, centre, toCentre);
        // If the centre lies on the side of heading + 90, the swing is turned over so that the
        // path bends away from it. A centre exactly on the line leaves the swing unturned.
        if (VectorDot(toCentre, side) > 0.0f) h = -h;
        for (int i = 0; i < 3; ++i) m[i] += side[i] * h;
        AddPoint(m);
    }
    for (int i = 0; i < 3; ++i) p[i] = position[i] + direction[i] * b;
    AddPoint(p);
    progress += b;
}

void CPathPlanner::SnapToTerrain() {
    if (!g_pGame || !g_pGame->GetTerrain()) return;
    for (CPathPoint& p : *points) p.y = g_pGame->GetTerrainHeight(p.x, p.z, 0) + 10.0f;
}

void CPathPlanner::SetParameters() {
    std::vector<CPathPoint>& list = *points;
    if (list.empty()) return;
    // A straight stretch has just its two ends and gets 0 and 1 without a division, so a length of
    // 0 is no problem. More points arise only when length is above 0.
    if (list.size() == 2) {
        list[0].t = 0.0f;
        list[1].t = 1.0f;
        return;
    }
    list[0].t = 0.0f;
    for (size_t i = 1; i < list.size(); ++i) {
        const float dx = list[i].x - list[i - 1].x;
        const float dz = list[i].z - list[i - 1].z;
        list[i].t = list[i - 1].t + std::sqrt(dx * dx + dz * dz) / length;
    }
}

int CPathPlanner::BuildPath(std::vector<CPathPoint>* list, const float start[3], const float direction[3], float len) {
    if (!list || !start || !direction) return 0;
    list->clear();
    if (direction[0] == 0.0f && direction[2] == 0.0f) return 0;
    float d[3] = {direction[0], 0.0f, direction[2]};
    VectorNormalize(d);
    float middle[3];
    // A circle of half the length around the midpoint spans the whole stretch: for 200 units,
    // radius 100 around the point at 100.
    for (int i = 0; i < 3; ++i) middle[i] = start[i] + d[i] * len * 0.5f;
    CollectObstacles(middle, len * 0.5f, 0);
    return BuildPathAround(list, start, d, len);
}

int CPathPlanner::BuildPathAround(std::vector<CPathPoint>* list, const float start[3], const float direction[3], float len) {
    if (!list || !start || !direction) return 0;
    list->clear();
    length = len;
    if (direction[0] == 0.0f && direction[2] == 0.0f) return 0;
    float d[3] = {direction[0], 0.0f, direction[2]};
    VectorNormalize(d);
    points = list;
    AddPoint(start);
    progress = 0.0f;
    // Each pass either ends the stretch or moves on by at least 20 units.
    while (progress < length) {
        float p[3];
        for (int i = 0; i < 3; ++i) p[i] = start[i] + d[i] * progress;
        SteerAroundObstacles(p, d);
    }
    float end[3];
    for (int i = 0; i < 3; ++i) end[i] = start[i] + d[i] * length;
    AddPoint(end);
    SnapToTerrain();
    SetParameters();
    points = nullptr;
    return static_cast<int>(list->size());
}

int CPathPlanner::GetPathPosition(const std::vector<CPathPoint>& list, float t, float out[3]) const {
    if (list.size() < 2 || !out) return 0;
    // Written this way round so that a NaN also becomes 0.
    if (!(t >= 0.0f)) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    for (size_t i = 0; i + 1 < list.size(); ++i) {
        const CPathPoint& a = list[i];
        const CPathPoint& b = list[i + 1];
        const float span = b.t - a.t;
        // Neighbouring points can coincide, as when a detour returns right at the end, and a zero
        // span cannot be divided by. With detours t = 1 means length units walked, not the last
        // point: 210 units of path for a length of 200 put the last t at 1.05.
        if (t <= b.t && span != 0.0f) {
            const float u = (t - a.t) / span;
            out[0] = a.x * (1.0f - u) + b.x * u;
            out[1] = a.y * (1.0f - u) + b.y * u;
            out[2] = a.z * (1.0f - u) + b.z * u;
            return 1;
        }
    }
    // Reached when no segment takes t, for instance when rounding leaves the last t just under 1;
    // the straight line between the ends answers instead.
    const CPathPoint& first = list.front();
    const CPathPoint& last = list.back();
    out[0] = last.x * t + first.x * (1.0f - t);
    out[1] = last.y * t + first.y * (1.0f - t);
    out[2] = last.z * t + first.z * (1.0f - t);
    return 1;
}
