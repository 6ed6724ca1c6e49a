#include "game/FPSPhysics.h"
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
    body->SetId(id);
    return id;
}

void CFPSPhysics::RemoveBody(int id) {
    auto it = bodies.find(id);
    if (it == bodies.end()) return;
    CPhysicsBody* body = it->second;
    bodies.erase(it);
    delete body;
}

void CFPSPhysics::RemoveAllBodies() {
    std::map<int, CPhysicsBody*> gone;
    gone.swap(bodies);
    for (auto& [id, body] : gone) delete body;
}

CPhysicsBody* CFPSPhysics::GetBody(int id) const {
    auto it = bodies.find(id);
    return it == bodies.end() ? nullptr : it->second;
}

int CFPSPhysics::Update(float frameTime) {
    int result = 1;
    // By id, so that the walk holds even if a step ever removed a body.
    for (auto it = bodies.begin(); it != bodies.end();) {
        const int id = it->first;
        if (!it->second->Step(frameTime)) result = 0;
        it = bodies.upper_bound(id);
    }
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
