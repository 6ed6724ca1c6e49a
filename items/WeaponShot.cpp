// The shot: its path from the drop table, the energy it carries and what the first thing it
// strikes makes of it.
#include <cmath>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "data/ItemProfile.h"
#include "engine/EngineTypes.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelRaycaster.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelWorld.h"
#include "engine/Random.h"
#include "game/AttachmentSet.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "engine/Numbers.h"
#include "game/MathHelpers.h"
#include "game/MediaHelpers.h"
#include "items/Weapon.h"
#include "session/GameClient.h"

namespace {
constexpr const char* kPaperMark = "Data\\CommonFX\\BulletMark\\Paper.tga";
constexpr const char* kSplashModel = "Data\\CommonFX\\WaterSplash\\Splash.j3d";
constexpr const char* kSplashEffect = "Data\\CommonFX\\WaterSplash\\Splash.par";
constexpr int kPaperMarkCapacity = 80;
constexpr int kHitAreaFromPosition = 12;

// Both ends can come up, so 2 * Rand01() - 1 spans -1 to 1.
float Rand01() { return static_cast<float>(OrvelRand()) / static_cast<float>(ORVEL_RAND_MAX); }

float Distance3D(const float a[3], const float b[3]) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
}  // namespace

// Follows the drop curve outward from the eye as a chain of straight segments and hands the first
// one that strikes something to ProcessHit. A shot that runs out of curve or range ends without
// any effect.
void CWeapon::FireShot() {
    if (!owner || !profile || !g_pRender) return;
    // Each flag is cleared by the handler that shows its message, so one call can show each
    // warning once at most.
    horseWarningArmed = 1;
    hunterWarningArmed = 1;
    const float spread = profile->Get(ITEM_SHOT_SPREAD_ANGLE);
    // Each angle is drawn from -spread to +spread: with a spread of 2 degrees, a Rand01 of 0.25
    // gives -1 degree.
    const float a = (2.0f * Rand01() - 1.0f) * spread;
    const float b = (2.0f * Rand01() - 1.0f) * spread;
    const float c = (2.0f * Rand01() - 1.0f) * spread;
    float turn[9];
    DegreesToUVN(a, b, c, turn);
    float direction[3];
    VectorCopy(direction, owner->GetViewDirection());
    VectorMulMatrix(direction, turn);
    const float* eye = owner->GetViewPosition();
    float start[3];
    VectorCopy(start, eye);
    for (int i = 0;; ++i) {
        float point[3];
        // Curve distances count from the eye, and GetTrajectoryPoint adds to the point it is
        // given, so every pass must start from the eye again and not from the last point.
        VectorCopy(point, eye);
        if (!GetTrajectoryPoint(i, direction, point)) return;   // a miss
        SetShotFilter();
        COrvelRaycaster* ray = g_pRender->GetRaycaster();
        if (!ray) return;
        if (ray->TraceSegment(start, point)) {
            // The distance passed on is the straight line from the eye to the hit, not the length
            // of the bent path.
            ProcessHit(ray, start, Distance3D(eye, ray->GetHitPosition()));
            return;
        }
        // The next segment starts where this one ended, which leaves no gap for a target to slip
        // through.
        VectorCopy(start, point);
    }
}

// Moves point, which must hold the eye position on entry, to the curve point of that index.
// Returns 0 and leaves point alone once the index is past the table or the range was reached by an
// earlier point.
int CWeapon::GetTrajectoryPoint(int index, const float direction[3], float point[3]) {
    if (!profile) return 0;
    const std::vector<CScaledCurvePoint>& table = profile->dropCurve;
    const int n = static_cast<int>(table.size());
    if (index < 0 || index >= n) return 0;
    const float range = profile->Get(ITEM_MAX_RANGE) * 10.0f;
    float d = table[static_cast<size_t>(index)].distance;
    float h = table[static_cast<size_t>(index)].value;
    if (index == 0) {
        // A curve of one point has nothing to interpolate from, so its drop shrinks in proportion:
        // a drop of 8 at 400 with a range of 300 becomes 6 at 300.
        if (n < 2 && d > range) {
            h = d != 0.0f ? h * range / d : 0.0f;
            d = range;
        }
    } else if (d > range) {
        const float dPrev = table[static_cast<size_t>(index - 1)].distance;
        const float hPrev = table[static_cast<size_t>(index - 1)].value;
        // The point before already reached the range, so the path ended there.
        if (dPrev >= range) return 0;
        // With a drop of 2 at 200 and 10 at 400, a range of 300 gives 2 + 8 * 100 / 200 = 6.
        h = hPrev + (h - hPrev) * (range - dPrev) / (d - dPrev);   // d > range > dPrev: no zero here
        d = range;
    }
    for (int k = 0; k < 3; ++k) point[k] += direction[k] * d;
    // The drop is taken straight down the world's vertical axis, whatever the aim.
    point[1] -= h;
    return 1;
}

// Gives the energy of one pellet at distance x: linear between curve points, and in inverse
// proportion to distance before the first point and after the last. A NaN distance fails the
// comparison below and counts as 1.
float CWeapon::GetEnergyAtDistance(float x) {
    if (!profile) return 0.0f;
    const std::vector<CCurvePoint>& table = profile->energyCurve;
    if (table.empty()) return 0.0f;
    const float pellets = profile->Get(ITEM_SHOTS_PER_FIRE);
    // A pellet count of zero is taken as one shot carrying the whole energy.
    const float k = pellets != 0.0f ? 1.0f / pellets : 1.0f;
    // Closer than one unit counts as one unit: the inverse law would give a hit at the
    // muzzle an endless energy.
    if (!(x >= 1.0f)) x = 1.0f;
    for (size_t i = 0; i < table.size(); ++i) {
        // The search stops at the first point strictly beyond x, so the point before it lies at or
        // below x and the division below cannot be by zero.
        if (table[i].distance > x) {
            if (i == 0) return table[0].distance / x * table[0].value * k;
            const CCurvePoint& p = table[i - 1];
            // With 2000 at 100 and 1600 at 200, x = 150 gives 1800, or 200 for each of 9 pellets.
            return (p.value + (table[i].value - p.value) * (x - p.distance) / (table[i].distance - p.distance)) * k;
        }
    }
    // A last point of 900 at 300 gives 450 at 600.
    return table.back().distance / x * table.back().value * k;
}

// Must run before the trace: the segment starts at the shooter's eye, and without the exclusions
// it could strike the shooter's own hands or body. With just one of the two models present, -1
// fills the second slot.
void CWeapon::SetShotFilter() {
    COrvelRaycaster* ray = g_pRender ? g_pRender->GetRaycaster() : nullptr;
    if (!ray) return;
    ray->SetMode(1);
    ray->SetFlag(1);
    COrvelModelInstance* hands = owner ? owner->GetHandsInstance() : nullptr;
    COrvelModelInstance* body = owner ? owner->GetModelInstance() : nullptr;
    if (hands && body) ray->Exclude(hands->GetModelHandle(), body->GetModelHandle());
    else if (hands) ray->Exclude(hands->GetModelHandle(), -1);
    else if (body) ray->Exclude(body->GetModelHandle(), -1);
}

// Looks for an agent that owns the struck model first, then treats the hit as scenery. Returns 1
// when an animal or hunter took the hit and 0 for everything else, a marked target included.
int CWeapon::ProcessHit(COrvelRaycaster* query, const float*, float distance) {
    if (!query || !g_pGame) return 0;
    g_pGame->MakeNoise(query->GetHitPosition(), NOISE_BULLET_HIT, nullptr);
    const int hitObject = query->GetHitObjectId();
    for (CAgent* agent = g_pGame->GetFirstAgent(); agent; agent = g_pGame->GetNextAgent()) {
        // A negative id is no object; without this test it could match an agent whose model handle
        // is negative too.
        if (hitObject < 0 || agent->GetModelHandle() != hitObject) continue;
        const int kind = agent->GetType(1);
        if (kind == AGENT_ANIMAL) {
            RegisterHit(query, agent, distance);
            return 1;
        }
        if (kind == AGENT_HUNTER) {
            OnHunterHit(query, static_cast<CHunter*>(agent));
            return 1;
        }
    }
    COrvelModelInstance* hit = query->GetHitInstance();
    if (!hit) return 0;
    CTextFile property;
    if (hit->GetProperty("@target", &property)) {
        const char* markFile = GetFileName(ITEM_FILE_TARGET_MARK);
        const int image = g_pRender ? g_pRender->GetResourceByName(markFile ? markFile : kPaperMark) : -1;
        const float size = 0.35f + 0.15f * Rand01();
        // Only an instance of the model kind has its first component read as a skeleton; on others
        // the mark stays -1 and nothing is stored.
        auto* skeleton = hit->GetKind() == KIND_MODEL ? static_cast<COrvelSkeleton*>(hit->GetComponent(0)) : nullptr;
        const int mark = skeleton ? skeleton->ProjectMark(query->GetHitPosition(), size, query->GetRayDirection(), image, 1.0f)
                                  : -1;
        if (mark >= 0) {
            // The set is made with the first mark. The slot may already hold another kind of
            // callback, so the type is checked before the cast.
            if (!hit->GetCallback()) hit->SetCallback(new CAttachmentSet(kPaperMarkCapacity));
            if (IsAttachmentSet(hit->GetCallback())) static_cast<CAttachmentSet*>(hit->GetCallback())->AddMark(mark);
        }
        return 0;
    }
    CTextFile horse;
    if (horseWarningArmed && !IsOwnerRemote() && hit->GetProperty("@horse", &horse)) {
        if (g_pGameClient) g_pGameClient->ShowMessage("- Please don't shoot Zirovor!", 0);
        horseWarningArmed = 0;
    }
    return 0;
}

// The hurt mark is added for every shot, but only a shot of a local owner does damage, so a remote
// player's shot is shown here without being counted as harm.
int CWeapon::RegisterHit(COrvelRaycaster* query, CAgent* animal, float distance) {
    if (!query || !animal) return 1;
    const float energy = GetEnergyAtDistance(distance);
    // Counted before Hit, because an animal killed by this very hit would already be dead and the
    // hit would be missed.
    if (countsHitsPerShot && !animal->IsDead() && animal->GetType(1) == AGENT_ANIMAL)
        static_cast<CAnimal*>(animal)->AddHit();
    if (!IsOwnerRemote()) animal->Hit(query->GetHitPosition(), energy, distance, owner, kHitAreaFromPosition);
    animal->AddHurtMark(query, GetFileName(ITEM_FILE_HURT_MARK));
    return 1;
}

// Leaves a mark and warns the shooter; no damage is dealt to the hunter here.
void CWeapon::OnHunterHit(COrvelRaycaster* query, CHunter* hunter) {
    if (!hunter) return;
    hunter->AddHurtMark(query, GetFileName(ITEM_FILE_HURT_MARK));
    if (IsOwnerRemote() || !hunterWarningArmed) return;
    hunterWarningArmed = 0;
    if (g_pGameClient) {
        g_pGameClient->ShowMessage("- Please don't shoot me!", 0);
        // The announcement needs a process that runs no server of its own, and bit 0x10 in the
        // server flags.
        if (!g_pGameServer && g_pGame && (g_pGame->GetServerFlags() & 0x10)) g_pGameClient->AnnounceKickAfterShooting();
    }
}

// Puts a splash where the line from from to point crosses the water surface. Without from, it goes
// straight above or below point and the particle effect is left out.
void CWeapon::CreateWaterSplash(const float point[3], const float from[3]) {
    if (!point || !g_pGame || !g_pRender) return;
    const int water = g_pGame->FindWaterAt(point, 0.0f);
    if (water < 0) return;
    COrvelModelInstance* world = g_pGame->GetWorld();
    COrvelModelInstance* area = world ? world->GetChild(water) : nullptr;
    if (!area) return;
    const float surface = area->GetSurfaceHeight();
    tagModelDesc desc;
    VectorCopy(desc.pos, point);
    desc.pos[1] = surface + 0.1f;
    if (from) {
        const float dy = from[1] - point[1];
        // A level line has no single crossing and would divide by zero, so the splash then keeps
        // the x and z of point.
        if (dy != 0.0f) {
            float direction[3] = {point[0] - from[0], point[1] - from[1], point[2] - from[2]};
            const float length = Distance3D(from, point);
            VectorNormalize(direction);
            // Distance along the line to the surface: from at height 10, point at -10, surface at
            // 0 and length 40 give 10 / 20 * 40 = 20.
            const float t = (from[1] - surface) / dy * length;
            desc.pos[0] = from[0] + direction[0] * t;
            desc.pos[2] = from[2] + direction[2] * t;
        }
    }
    desc.file = kSplashModel;
    DegreesToUVN(0.0f, (2.0f * Rand01() - 1.0f) * 180.0f, 0.0f, desc.orient);
    const int model = g_pRender->LoadModel(&desc);
    if (model >= 0) {
        // The two lists grow and shrink together; UpdateSplashes pairs them by index.
        splashes.push_back(model);
        splashTimes.push_back(time);
    }
    if (from) {
        tagModelDesc effect;
        effect.file = kSplashEffect;
        VectorCopy(effect.pos, desc.pos);
        const float rows[9] = {1, 0, 0, 0, 0, -1, 0, 1, 0};
        for (int i = 0; i < 9; ++i) effect.orient[i] = rows[i];
        g_pRender->LoadModel(&effect);   // an effect with a lifetime: it goes by itself
    }
}

void CWeapon::UpdateSplashes() {
    for (size_t i = 0; i < splashes.size();) {
        // An expired entry is erased without advancing i, since the next one moves into its place.
        if (time - splashTimes[i] >= WATER_SPLASH_LIFETIME) {
            if (g_pRender) g_pRender->ReleaseModel(splashes[i]);
            splashes.erase(splashes.begin() + static_cast<long>(i));
            splashTimes.erase(splashTimes.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}
