// The client's footstep marks: a list it owns and the quadtree that finds the ones near the
// camera.
#include <algorithm>
#include <new>
#include "engine/OrvelWorld.h"
#include "engine/Systems.h"
#include "game/FootstepMark.h"
#include "game/Quadtree.h"
#include "session/GameClient.h"

namespace {
constexpr float WORLD_HALF_SIZE = 20480.0f;
constexpr int LEAF_LIMIT = 12;
constexpr float SMALLEST_SPLIT_HALF_SIZE = 160.0f;
constexpr float LAY_RANGE = 7500.0f;
}  // namespace

// Clears any earlier tree and marks first, so it can be called again. On failed allocation it
// returns 0, and laying and updating marks then do nothing.
int CGameClient::CreateQuadtree() {
    DestroyQuadtree();
    surroundings.quadtree = new (std::nothrow) CQuadtree(WORLD_HALF_SIZE, LEAF_LIMIT, SMALLEST_SPLIT_HALF_SIZE, 1);
    return surroundings.quadtree ? 1 : 0;
}

void CGameClient::DestroyQuadtree() {
    delete surroundings.quadtree;
    surroundings.quadtree = nullptr;
    // The list owns the marks and the tree only refers to them. The tree goes first, so it does
    // not outlive the objects it points to.
    for (CFootstepMark* mark : surroundings.marks) delete mark;
    surroundings.marks.clear();
    surroundings.nearMarks.clear();
}

// Lays a footstep mark, stamped with the current runTime; no sound is played here. Bad input, a
// missing tree or a position beyond LAY_RANGE from the camera is ignored without notice.
void CGameClient::PlayPositionalSound(const float position[3], const float orientation[9], float scale, float lifetime,
                                      int markResource) {
    if (markResource < 0 || !position || !orientation || !surroundings.quadtree) return;
    float camera[3] = {0.0f, 0.0f, 0.0f};
    if (g_pRender) g_pRender->GetCameraPosition(camera);
    const float dx = position[0] - camera[0], dy = position[1] - camera[1], dz = position[2] - camera[2];
    if (dx * dx + dy * dy + dz * dz > LAY_RANGE * LAY_RANGE) return;
    auto* mark = new (std::nothrow) CFootstepMark(position, orientation, scale, lifetime, markResource, runTime);
    if (!mark) return;
    surroundings.marks.push_back(mark);
    surroundings.quadtree->AddObject(mark);
}

void CGameClient::UpdateFootstepMarks() {
    CQuadtree* tree = surroundings.quadtree;
    if (!tree) return;
    float camera[3] = {0.0f, 0.0f, 0.0f};
    if (g_pRender) g_pRender->GetCameraPosition(camera);
    tree->Query(camera, CFootstepMark::NEAR_RANGE, surroundings.nearMarks, 1);
    // The tree answers whole cells; a mark beyond the range is neither loaded nor faded.
    constexpr float reach = CFootstepMark::NEAR_RANGE * CFootstepMark::NEAR_RANGE;
    for (CQuadtreeObject* object : surroundings.nearMarks) {
        const float* p = object->GetPosition();
        const float dx = p[0] - camera[0], dy = p[1] - camera[1], dz = p[2] - camera[2];
        // The cast holds because this tree is given only CFootstepMark objects.
        if (dx * dx + dy * dy + dz * dz <= reach) static_cast<CFootstepMark*>(object)->Update(runTime);
    }
    // Emptied before marks are deleted below, so no pointer to a dead mark is left behind.
    surroundings.nearMarks.clear();
    auto& marks = surroundings.marks;
    // Tests the whole list, so marks far from the camera expire too. Each must leave the tree
    // before it is deleted, or a later query would return a dangling pointer.
    auto keep = std::remove_if(marks.begin(), marks.end(), [&](CFootstepMark* mark) {
        if (mark->IsAlive(runTime)) return false;
        tree->RemoveObject(mark);
        delete mark;
        return true;
    });
    marks.erase(keep, marks.end());
}
