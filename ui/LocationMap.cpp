/*
 * Lets the player pick a start point on a map of the level and carries it from one visit to the
 * next. Create takes the point from the profile, else from the level's "Start_pos" property, else
 * the middle; OnMouseHeld moves it and Draw shows it over the other hunters' pins.
 * ReleaseResources writes the fractions back to the profile and gives the client world units.
 * World coordinates have their origin at the map's centre, and v runs against z.
 */
#include "ui/LocationMap.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "data/Database.h"
#include "engine/EngineTypes.h"
#include "engine/Grfx.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelWorld.h"
#include "engine/Strings.h"
#include "game/Agent.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"
#include "session/GameClient.h"
#include "ui/ControlManager.h"

namespace {
// A value that is not finite becomes the middle of the map, since the comparisons below would let
// a NaN through.
float Clamp01(float value) {
    if (!std::isfinite(value)) return 0.5f;
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

CPlayerProfile* Profile() {
    CDatabase* database = g_pGame ? g_pGame->GetDatabase() : nullptr;
    return database ? database->GetPlayerProfile() : nullptr;
}
}  // namespace

// The base destructor can no longer reach this override, so the release happens here. After an
// earlier release it finds handles of -1 and handOver at 0, and does nothing more.
CLocationMap::~CLocationMap() { CLocationMap::ReleaseResources(); }

int CLocationMap::GetLevelExtent(float* width, float* depth) {
    *width = *depth = 0.0f;
    if (!g_pGame) return 0;
    const float cell = g_pGame->GetCellSize();
    const float w = cell * static_cast<float>(g_pGame->GetMapCellsX());
    const float d = cell * static_cast<float>(g_pGame->GetMapCellsZ());
    // Written as !(w > 0) so that a NaN fails too. Callers divide by both extents, so a zero must
    // not get past here.
    if (!(w > 0.0f) || !(d > 0.0f) || !std::isfinite(w) || !std::isfinite(d)) return 0;
    *width = w;
    *depth = d;
    return 1;
}

// On a level 40000 wide and deep, x = 10000 gives u = 0.75 and z = 10000 gives v = 0.25: a larger
// z lies nearer the top. Both extents must be above 0.
void CLocationMap::WorldToMap(float width, float depth, float x, float z, float* outU, float* outV) {
    *outU = (width * 0.5f + x) / width;
    *outV = 1.0f - (depth * 0.5f + z) / depth;
}

// The exact inverse of WorldToMap: with a depth of 40000, v = 0.25 gives z = 20000 - 10000 =
// 10000.
void CLocationMap::MapToWorld(float width, float depth, float inU, float inV, float* x, float* z) {
    *x = width * inU - width * 0.5f;
    *z = depth * 0.5f - depth * inV;
}

// A level 2000 wide has its bounds crossed, at 500 and -500: x = 0 is first raised to 500 and then
// lowered to -500.
void CLocationMap::ClampToLevel(float width, float depth, float* x, float* z) {
    if (*x < -width * 0.5f + EDGE_MARGIN) *x = -width * 0.5f + EDGE_MARGIN;
    if (*x > width * 0.5f - EDGE_MARGIN) *x = width * 0.5f - EDGE_MARGIN;
    if (*z < -depth * 0.5f + EDGE_MARGIN) *z = -depth * 0.5f + EDGE_MARGIN;
    if (*z > depth * 0.5f - EDGE_MARGIN) *z = depth * 0.5f - EDGE_MARGIN;
}

// For "x:1200,z:-300" and the key "z:" the text "-300" is copied out and converted. The copy stops
// at 63 characters, which leaves room for the terminating zero.
float CLocationMap::StartPositionValue(const char* text, const char* key) {
    const char* found = text && key ? stristr(text, key) : nullptr;
    if (!found) return 0.0f;
    char number[64];
    size_t n = 0;
    for (const char* p = found + std::strlen(key); *p && *p != ',' && *p != ';' && n + 1 < sizeof(number); ++p)
        number[n++] = *p;
    number[n] = 0;
    return std::strtof(number, nullptr);
}

int CLocationMap::Create(const char* controlName, float l, float t, float r, float b, const char* ownPin,
                         const char* otherPin, int alpha) {
    if (!CControl::Create(controlName, l, t, r, b) || !g_pRender) return 0;
    ownResource = g_pRender->LoadResource(ownPin);
    ownTexture = ownResource >= 0 ? g_pRender->GetTextureId(ownResource) : -1;
    // Handles already loaded stay in the members when a later step fails, so ReleaseResources can
    // free them; handOver is not set, so no point is stored.
    if (ownResource < 0 || ownTexture < 0) return 0;
    otherResource = g_pRender->LoadResource(otherPin);
    otherTexture = otherResource >= 0 ? g_pRender->GetTextureId(otherResource) : -1;
    if (otherResource < 0 || otherTexture < 0) return 0;
    outlineAlpha = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);

    const int level = g_pGame ? g_pGame->GetLevelIndex() : -1;
    const CPlayerProfile* profile = Profile();
    // The entry is looked for before at(), which throws for a missing key.
    if (profile && profile->startPositions.count(level)) {
        const CMapPosition& kept = profile->startPositions.at(level);
        // The entry's x and z hold the fractions u and v, as ReleaseResources wrote them, not
        // world units.
        u = Clamp01(kept.x);
        v = Clamp01(kept.z);
        handOver = 1;
        return 1;
    }
    // Zero is the level's centre, so a level without the property starts the pin at u = v = 0.5.
    float x = 0.0f, z = 0.0f;
    CTextFile property;
    COrvelModelInstance* world = g_pGame ? g_pGame->GetWorld() : nullptr;
    if (world && world->GetProperty("Start_pos", &property) && property.text) {
        x = StartPositionValue(property.text, "x:");
        z = StartPositionValue(property.text, "z:");
    }
    float width = 0.0f, depth = 0.0f;
    if (!std::isfinite(x) || !std::isfinite(z) || !GetLevelExtent(&width, &depth)) {
        u = v = 0.5f;
        handOver = 1;
        return 1;
    }
    WorldToMap(width, depth, x, z, &u, &v);
    // A start point outside the level is held at the map's edge; EDGE_MARGIN is applied only to
    // points set with the mouse.
    u = Clamp01(u);
    v = Clamp01(v);
    handOver = 1;
    return 1;
}

void CLocationMap::DrawPin(int texture, float pinU, float pinV) {
    CGrfx* grfx = container->GetGrfx();
    if (!grfx || texture < 0) return;
    const float px = static_cast<float>(container->ToPixelX(left + (right - left) * pinU));
    const float py = static_cast<float>(container->ToPixelY(top + (bottom - top) * pinV));
    // The outline is nine black copies shifted by -1 to 1 pixel each way, drawn first so that the
    // pin covers their middle. A disabled map shows its pins without it.
    if (outlineAlpha && IsEnabled())
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j)
                grfx->Blit2D(texture, px - 7.0f + static_cast<float>(i), py - 7.0f + static_cast<float>(j), 16.0f,
                             16.0f, outlineAlpha, 1, 0, 0, 0);
    grfx->Blit2D(texture, px - 7.0f, py - 7.0f, 16.0f, 16.0f, 255, 1, 255, 255, 255);
}

void CLocationMap::Draw() {
    float width = 0.0f, depth = 0.0f;
    if (g_pGame && GetLevelExtent(&width, &depth)) {
        // GetNextAgent takes no argument, so the place in the walk is kept outside this loop;
        // another walk started inside it could disturb it.
        for (CAgent* agent = g_pGame->GetFirstAgent(); agent; agent = g_pGame->GetNextAgent()) {
            if (!agent->IsRemote() || agent->GetType(1) != AGENT_HUNTER || !agent->GetBody()) continue;
            const float* position = agent->GetBody()->GetPosition();
            float pinU = 0.0f, pinV = 0.0f;
            WorldToMap(width, depth, position[0], position[2], &pinU, &pinV);
            DrawPin(otherTexture, pinU, pinV);
        }
    }
    // Drawn last to lie over the other pins, and drawn even when the level has no extent.
    DrawPin(ownTexture, u, v);
}

void CLocationMap::OnMouseHeld() {
    float width = 0.0f, depth = 0.0f;
    if (!GetLevelExtent(&width, &depth) || right <= left || bottom <= top) return;
    const float mu = (container->GetMouseX() - left) / (right - left);
    const float mv = (container->GetMouseY() - top) / (bottom - top);
    float x = 0.0f, z = 0.0f;
    // The margin is in world units, so the mouse point goes to the world and back. At the left
    // edge of a level 40000 wide, x = -20000 becomes -18500 and u = 0.0375.
    MapToWorld(width, depth, mu, mv, &x, &z);
    ClampToLevel(width, depth, &x, &z);
    WorldToMap(width, depth, x, z, &u, &v);
}

void CLocationMap::ReleaseResources() {
    if (g_pRender) {
        if (ownResource >= 0) g_pRender->ReleaseResource(ownResource);
        if (otherResource >= 0) g_pRender->ReleaseResource(otherResource);
    }
    // Cleared so that a second call, such as the destructor's, does not release the same handles
    // again.
    ownResource = ownTexture = otherResource = otherTexture = -1;
    // Only a map that was made hands a point on, once.
    if (!handOver) return;
    // Cleared ahead of the checks below, so a release that finds no level extent uses up the
    // hand-over as well.
    handOver = 0;
    // Without a level extent the point means nothing in the world: the kept entry stays
    // and the client keeps what it had.
    float width = 0.0f, depth = 0.0f;
    if (!GetLevelExtent(&width, &depth) || !std::isfinite(u) || !std::isfinite(v)) return;
    if (CPlayerProfile* profile = Profile()) {
        CMapPosition& kept = profile->startPositions[g_pGame->GetLevelIndex()];
        kept.x = u;
        kept.z = v;
    }
    if (g_pGameClient) {
        float x = 0.0f, z = 0.0f;
        MapToWorld(width, depth, u, v, &x, &z);
        g_pGameClient->SetChosenStartPosition(x, z);
    }
}
