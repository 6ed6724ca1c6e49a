/*
 * Sets a stand on a tree: a ray along the hunter's view picks the model, its nodes give the spot,
 * and the inherited placement check and model loading finish the job.
 */
#include "items/TreeStand.h"
#include <cmath>
#include "agents/Hunter.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelRaycaster.h"
#include "engine/OrvelWorld.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "game/PhysicsBody.h"

int CTreeStand::SetUp() {
    CPhysicsBody* body = owner->GetBody();
    COrvelRaycaster* ray = g_pRender ? g_pRender->GetRaycaster() : nullptr;
    if (!body || !g_pGame || !ray) return 0;
    ray->SetMode(2);
    ray->SetFlag(1);
    ray->SetTarget(g_pGame->GetLevelModel());
    COrvelModelInstance* tree = nullptr;
    if (ray->Trace(owner->GetViewPosition(), owner->GetViewDirection(), g_pGame->GetViewDistance()))
        tree = ray->GetHitInstance();
    if (!tree) {
        owner->ShowMessage("You cannot put a tree stand here.");
        return 0;
    }
    if (ray->GetHitDistance() > 120.0f) {
        owner->ShowMessage("You cannot use the tree stand here");
        return 0;
    }
    float spot[3];
    if (!tree->GetNodePosition("treestand", spot, nullptr)) {
        owner->ShowMessage("You cannot put a tree stand here.");
        return 0;
    }
    heading = body->GetYaw() + 180.0f;
    float m[9];
    DegreesToUVN(0.0f, -heading, 0.0f, m);
    float bound[3];
    if (tree->GetNodePosition("treestand_bound", bound, nullptr)) {
        // The heading points back at the hunter, so the stand moves from its node towards him:
        // with the nodes 11.5 units apart it moves 10.
        const float gap = std::sqrt(VectorDistanceSq(spot, bound)) - 1.5f;
        for (int i = 0; i < 3; ++i) spot[i] += gap * m[6 + i];
    }
    VectorCopy(position, spot);
    // The spot hangs on a tree, so the terrain tests are skipped and the distance to other placed
    // items decides.
    if (!owner->IsRemote() && !CheckPlacement(1)) return 0;
    if (!CreateModel(1)) return 0;
    // Zero makes UpdateWorld leave the model's shadow flag alone.
    shadowControl = 0;
    return 1;
}
