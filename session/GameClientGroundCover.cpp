// Ground cover: grass, rocks and bushes of the level's dynamic objects in the terrain cells
// around the camera. A cell is filled from its own seed, so it looks the same each time it is
// filled; the instances of cells left behind are hidden and pooled for reuse.
#include <algorithm>
#include <cmath>
#include "data/ConfigBlock.h"
#include "data/DynamicObjectProfile.h"
#include "engine/EngineTypes.h"
#include "engine/Numbers.h"
#include "engine/OrvelAnimator.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelRaycaster.h"
#include "engine/OrvelTerrain.h"
#include "engine/OrvelWorld.h"
#include "engine/Systems.h"
#include "engine/VectorMath.h"
#include "game/DynamicObjectSet.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "session/GameClient.h"

namespace {
constexpr float COVER_RANGE = 300.0f;
// One 256th: smaller changes in alpha are not passed on to the instance.
constexpr float ALPHA_STEP = 0.00390625f;
// Starting value for a maximum search, far below the height differences expected there.
constexpr float HEIGHT_FLOOR = -99999.0f;
constexpr int BOX_CORNERS[4] = {1, 7, 3, 5};

// Opacity falls with the squared distance: at 150 units of a 300 range it is 1 - 0.25 = 0.75, and
// from the range outwards it is 0. The range must not be zero, which UpdateScene ensures before
// any call.
float FadeAt(const float p[3], const float camera[3], float range) {
    const float dx = p[0] - camera[0], dy = p[1] - camera[1], dz = p[2] - camera[2];
    return 1.0f - std::clamp((dx * dx + dy * dy + dz * dz) / (range * range), 0.0f, 1.0f);
}
}  // namespace

// Takes the odd bits from x and the even bits from z, multiplies by x and divides by the root of
// z. For x = 3, z = 4 that is (2 | 4) * 3 = 18, divided by 2, so 9. Unsigned arithmetic lets large
// products wrap without undefined behaviour.
unsigned int GroundCoverSeed(int x, int z) {
    const unsigned int ux = static_cast<unsigned int>(x), uz = static_cast<unsigned int>(z);
    const unsigned int mixed = ((ux & 0xAAAAAAAAu) | (uz & 0x55555555u)) * ux;
    // The root of row 0 is 0: that row divides by 1 instead, which still gives each cell its own
    // fixed seed.
    const int root = FloatToInt(std::sqrt(static_cast<float>(z)));
    return root > 0 ? mixed / static_cast<unsigned int>(root) : mixed;
}

// Turns a fractional expectation into a whole number by using r as the chance of one more. With
// 2.25 expected, r = 0.1 gives 3 and r = 0.5 gives 2. Negative expectations give 0.
int GroundCoverCount(float expected, float r) {
    int count = FloatToInt(expected);
    if (r < expected - static_cast<float>(count)) ++count;
    return std::max(count, 0);
}

// A range and density of zero switch ground cover off, since UpdateScene returns early on either.
int CGameClient::InitDifficultyParams() {
    switch (g_Config.groundObjects) {
    case 1:
        surroundings.coverRange = COVER_RANGE;
        surroundings.coverDensity = 0.5f;
        break;
    case 2:
        surroundings.coverRange = COVER_RANGE;
        surroundings.coverDensity = 1.0f;
        break;
    default:
        surroundings.coverRange = 0.0f;
        surroundings.coverDensity = 0.0f;
        break;
    }
    // A real window starts at 0 or higher, so -1 forces a mismatch, and with it the check for
    // cells to drop, on the next update.
    for (int& w : surroundings.coverWindow) w = -1;
    return 1;
}

// Releases the ground cover models. An instance is held either by a cell or by the pool, as it
// moves between them, so each is released once. Without a renderer only the containers are
// emptied.
void CGameClient::ClearSoundSources() {
    if (g_pRender) {
        for (auto& cell : surroundings.coverCells)
            for (COrvelModelInstance* instance : cell.second) g_pRender->ReleaseModel(instance->GetModelHandle());
        for (auto& pooled : surroundings.coverPool) g_pRender->ReleaseModel(pooled.second->GetModelHandle());
    }
    surroundings.coverCells.clear();
    surroundings.coverPool.clear();
}

// Drops the cells that left the window, fills those that entered it and refreshes the fade of the
// rest.
void CGameClient::UpdateScene() {
    if (!g_pGame || !g_pRender || !g_pGame->GetWorld()) return;
    COrvelTerrain* terrain = g_pGame->GetTerrain();
    CDynamicObjectSet* objects = g_pGame->GetDynamicObjects();
    const float range = surroundings.coverRange;
    if (!terrain || range == 0.0f || surroundings.coverDensity == 0.0f || !objects || objects->profiles.empty()) return;
    const int cellsX = g_pGame->GetMapCellsX(), cellsZ = g_pGame->GetMapCellsZ();
    const float cellSize = g_pGame->GetCellSize();
    if (cellsX <= 0 || cellsZ <= 0 || !(cellSize > 0.0f)) return;

    float camera[3];
    g_pRender->GetCameraPosition(camera);
    int cell[2] = {0, 0};
    terrain->WorldToCell(camera, cell);
    // With range 300 and cell size 100, n is 4, so a camera in cell 10 gets the window 5 to 14.
    // Clamping to the map can leave it empty when the camera is far outside, and then the loops
    // below do nothing.
    const int n = FloatToInt(range / cellSize) + 1;
    const int window[4] = {std::max(cell[0] - n - 1, 0), std::min(cell[0] + n, cellsX - 1), std::max(cell[1] - n - 1, 0),
                           std::min(cell[1] + n, cellsZ - 1)};

    int* stored = surroundings.coverWindow;
    if (!std::equal(window, window + 4, stored)) {
        for (auto it = surroundings.coverCells.begin(); it != surroundings.coverCells.end();) {
            // Reverses the key z * cellsX + x: with 256 cells per row, key 517 is x = 5, z = 2.
            const int x = it->first % cellsX, z = it->first / cellsX;
            if (x >= window[0] && x <= window[1] && z >= window[2] && z <= window[3]) {
                ++it;
                continue;
            }
            for (COrvelModelInstance* instance : it->second) {
                // Pooled instances stay loaded, so they are made transparent here until
                // FillCoverCell gives them a new place.
                instance->SetAlpha(0.0f);
                surroundings.coverPool.emplace(instance->GetModelId(), instance);
            }
            it = surroundings.coverCells.erase(it);
        }
    }

    for (int z = window[2]; z <= window[3]; ++z) {
        for (int x = window[0]; x <= window[1]; ++x) {
            auto found = surroundings.coverCells.find(z * cellsX + x);
            if (found == surroundings.coverCells.end()) {
                // A new cell needs no fade update in this pass, because filling it already sets
                // each alpha from the same camera.
                FillCoverCell(x, z);
                continue;
            }
            for (COrvelModelInstance* instance : found->second) {
                if (!instance->IsVisible()) continue;
                float p[3];
                instance->GetPosition(p);
                const float a = FadeAt(p, camera, range);
                // The camera moves within a cell too, so the fade is checked on each update and
                // not just when the window changes.
                if (std::fabs(a - instance->GetAlpha()) > ALPHA_STEP) instance->SetAlpha(a);
            }
        }
    }
    std::copy(window, window + 4, stored);
}

// Relies on UpdateScene having checked the game, renderer, terrain and object set. The layout
// depends on the order of the random draws, so adding, removing or moving one changes the
// placements drawn after it.
void CGameClient::FillCoverCell(int x, int z) {
    COrvelTerrain* terrain = g_pGame->GetTerrain();
    const int cellsX = g_pGame->GetMapCellsX();
    const float cellSize = g_pGame->GetCellSize();
    const float range = surroundings.coverRange;
    const int index = z * cellsX + x;
    // Creates the entry even if nothing gets placed, so an empty cell is not filled again on the
    // next update.
    std::vector<COrvelModelInstance*>& placed = surroundings.coverCells[index];
    CRandomStream& rng = surroundings.coverRandom;
    rng.Seed(GroundCoverSeed(x, z));

    float camera[3];
    g_pRender->GetCameraPosition(camera);
    // maxInstances is thus a count per 10 by 10 units: a cell of size 100 at density 0.5 gives a
    // factor of 50.
    const float area = (cellSize / 10.0f) * (cellSize / 10.0f) * surroundings.coverDensity;
    tagLayerPlacement layers[8];
    const unsigned char* maps[8];
    for (int k = 0; k < 8; ++k) {
        terrain->QueryPlacement(k, &layers[k]);
        maps[k] = terrain->GetLayerMap(k, 0, 0);
    }
    auto byteOf = [&](int k) { return maps[k] ? static_cast<float>(maps[k][index]) / 255.0f : 0.0f; };

    for (CDynamicObjectProfile& profile : g_pGame->GetDynamicObjects()->profiles) {
        if (profile.files.empty()) continue;
        float w = 0.0f;
        for (const CLayerPercent& entry : profile.layers) {
            const int L = entry.layer;
            // Starts from the layer's own coverage and takes away that of the layers above it;
            // layer 0 has no map read and starts at 1. If layer 1 is full, layer 2 has byte 51 and
            // both strengths are 1, v is 1 - 0.2 = 0.8, and a share of 0.5 adds 0.4.
            float v = L > 0 && L < 8 ? byteOf(L) * layers[L].strength : 1.0f;
            for (int k = std::max(L + 1, 0); k < 8; ++k)
                if (layers[k].strength >= 0.0f) v -= byteOf(k) * layers[k].strength;
            if (v >= 0.0f) w += v * entry.share;
        }
        w = std::clamp(w, 0.0f, 1.0f);
        const int count = GroundCoverCount(area * profile.maxInstances * w, rng.Next01());
        // The index drawn below is used in both lists, so the shorter one sets the limit. Zero
        // must be skipped, as it would be a modulo by zero.
        const int loaded = static_cast<int>(std::min(profile.models.size(), profile.files.size()));
        if (loaded == 0) continue;
        for (int i = 0; i < count; ++i) {
            const float* corner = terrain->CellToWorld(x, z, 0);
            float p[3] = {corner[0], 0.0f, corner[2]};
            p[0] += cellSize * rng.Next01();
            p[2] += cellSize * rng.Next01();
            p[1] = g_pGame->GetTerrainHeight(p[0], p[2], 0);
            // A rejected spot is not drawn again, so a cell can hold fewer than count instances.
            if (terrain->LookupGround(p, 0.0f) >= 0) continue;
            const int m = rng.Next() % loaded;
            COrvelModelInstance* instance = nullptr;
            // Reuses a hidden instance of the same model before loading another. Taking it out of
            // the pool keeps it from being placed twice.
            auto pooled = surroundings.coverPool.find(profile.models[static_cast<size_t>(m)]);
            if (pooled != surroundings.coverPool.end()) {
                instance = pooled->second;
                surroundings.coverPool.erase(pooled);
            } else {
                tagModelDesc desc;
                desc.file = profile.files[static_cast<size_t>(m)].c_str();
                std::copy(p, p + 3, desc.pos);
                const int handle = g_pRender->LoadModel(&desc);
                instance = handle >= 0 ? g_pRender->GetModelInstance(handle) : nullptr;
            }
            if (!instance) continue;
            const float scale = profile.minScale + (profile.maxScale - profile.minScale) * rng.Next01();
            const float alpha = FadeAt(p, camera, range);
            float M[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            if (profile.alignToGround) {
                COrvelRaycaster* ray = g_pRender->GetRaycaster();
                // Starts 10 units above the terrain height and traces down 20, to find the surface
                // of the level model near it. Without a hit M stays the identity and the object
                // stands upright.
                const float from[3] = {p[0], p[1] + 10.0f, p[2]};
                const float down[3] = {0.0f, -1.0f, 0.0f};
                if (ray) {
                    ray->SetMode(1);
                    ray->SetTarget(g_pGame->GetLevelModel());
                    ray->SetOption(0);
                    if (ray->Trace(from, down, 20.0f)) {
                        float U[9];
                        CreateUVNFromVector(ray->GetHitNormal(), U);
                        // The third row of U becomes the middle one. Swapping two rows flips the
                        // handedness, and negating one of them restores it.
                        const float rows[9] = {U[0], U[1], U[2], U[6], U[7], U[8], -U[3], -U[4], -U[5]};
                        std::copy(rows, rows + 9, M);
                    }
                }
            }
            float R[9];
            DegreesToUVN(0.0f, 360.0f * rng.Next01(), 0.0f, R);
            MatrixMul(M, R, M);
            // Sinks the object until the highest of its four corners and their centre no longer
            // stands above the ground, then by heightAdjust more. With best 0.4, heightAdjust 0.1
            // and scale 2, it drops by 1.0. Zero switches the whole step off.
            if (profile.heightAdjust != 0.0f) {
                float best = HEIGHT_FLOOR;
                float sum[3] = {0.0f, 0.0f, 0.0f};
                COrvelAnimator* animator = instance->GetAnimator();
                for (int c : BOX_CORNERS) {
                    const float* local = animator ? animator->GetCorner(c) : nullptr;
                    // Without an animator or corner the offset stays zero, so the object's own
                    // position is measured.
                    float q[3] = {0.0f, 0.0f, 0.0f};
                    if (local) std::copy(local, local + 3, q);
                    VectorMulMatrix(q, M);
                    for (int k = 0; k < 3; ++k) q[k] += p[k];
                    best = std::max(best, q[1] - g_pGame->GetTerrainHeight(q[0], q[2], 0));
                    for (int k = 0; k < 3; ++k) sum[k] += q[k];
                }
                const float centre[3] = {sum[0] * 0.25f, sum[1] * 0.25f, sum[2] * 0.25f};
                best = std::max(best, centre[1] - g_pGame->GetTerrainHeight(centre[0], centre[2], 0));
                p[1] -= (best + profile.heightAdjust) * scale;
            }
            // A pooled instance still carries the values of its former place, so all four are set
            // again.
            instance->SetPosition(p);
            instance->SetOrientation(M);
            instance->SetAlpha(alpha);
            instance->SetScale(scale);
            placed.push_back(instance);
        }
    }
}
