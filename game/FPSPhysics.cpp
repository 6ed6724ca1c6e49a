/*
 * Keeps the physics bodies by id and turns uneven frame times into fixed steps. Update banks the
 * frame time in pendingTime, runs the whole steps it holds, and uses the remainder to place what
 * is drawn. Adding or removing a body raises bodyChanges, which a running step watches to keep its
 * place in the map.
 */
#include "game/FPSPhysics.h"
#include <algorithm>
#include <cmath>
#include "engine/OrvelWorld.h"
#include "game/Game.h"
#include "engine/Systems.h"
#include "game/PhysicsBody.h"

CFPSPhysics::CFPSPhysics() { GetDefaultLimits(&limits); }

CFPSPhysics::~CFPSPhysics() { RemoveAllBodies(); }

int CFPSPhysics::AddBody(CPhysicsBody* body) {
    if (!body) return -1;
    const int id = nextBodyId++;
    bodies[id] = body;
    ++bodyChanges;
    body->SetId(id);
    return id;
}

void CFPSPhysics::RemoveBody(int id) {
    auto it = bodies.find(id);
    if (it == bodies.end()) return;
    CPhysicsBody* body = it->second;
    // Out of the map before the delete, so a lookup made while the destructor runs no longer finds
    // the body.
    bodies.erase(it);
    ++bodyChanges;
    delete body;
}

void CFPSPhysics::RemoveAllBodies() {
    std::map<int, CPhysicsBody*> gone;
    gone.swap(bodies);
    ++bodyChanges;
    for (auto& [id, body] : gone) delete body;
}

CPhysicsBody* CFPSPhysics::GetBody(int id) const {
    auto it = bodies.find(id);
    return it == bodies.end() ? nullptr : it->second;
}

int CFPSPhysics::Update(float frameTime) {
    int result = 1;
    if (std::isfinite(frameTime) && frameTime > 0.0f)
        pendingTime = std::min(pendingTime + static_cast<double>(frameTime), MAX_PENDING_TIME);
    // A frame time a hair short of whole steps (a float 1/60) still runs them.
    const double slack = STEP_TIME * 1e-4;
    // With 0.04 s pending two steps run, share is 0.5, and about 0.0067 s stays, a step fraction
    // of 0.4.
    int steps = 0;
    while (pendingTime + slack >= STEP_TIME * (steps + 1)) ++steps;
    // The slack can grant a step slightly early, which would leave a tiny negative rest.
    pendingTime = std::max(0.0, pendingTime - STEP_TIME * steps);
    const float share = steps > 0 ? 1.0f / static_cast<float>(steps) : 1.0f;
    // No step will use up this frame's turn, so it is applied whole here.
    if (steps == 0) {
        for (auto& [id, body] : bodies) body->Turn(share);
    }
    // Zero means outside the steps, so the counter skips it when it wraps.
    if (++frames == 0) frames = 1;
    stepping = frames;
    for (int s = 0; s < steps; ++s) {
        // By id; should a step add or remove a body, the walk finds its place again by id.
        for (auto it = bodies.begin(); it != bodies.end();) {
            const int id = it->first;
            const unsigned int changes = bodyChanges;
            if (!it->second->Step(static_cast<float>(STEP_TIME), share)) result = 0;
            if (bodyChanges == changes) ++it;
            else it = bodies.upper_bound(id);
        }
    }
    stepping = 0;
    const float fraction = GetStepFraction();
    for (auto& [id, body] : bodies) body->Interpolate(fraction);
    return result;
}

void CFPSPhysics::GetDefaultLimits(CPhysicsLimits* out) {
    if (out) *out = CPhysicsLimits{};
}

CCollisionQueryResult* CFPSPhysics::QueryCollisionBox(const float boxMin[3], const float boxMax[3], int queryModel,
                                                      int queryFlag) {
    if (!g_pRender) return nullptr;
    return g_pRender->QueryCollisionBox(boxMin, boxMax, queryModel, queryFlag);
}

bool CFPSPhysics::GatherCollisionArea(const float boxMin[3], const float boxMax[3], int queryModel, CCollisionArea* area) {
    if (!g_pRender) return false;
    return g_pRender->GatherCollisionArea(boxMin, boxMax, queryModel, area);
}
