/*
 * Fires a shot as several pellets, each turned by its own random angles and followed along its
 * trajectory until it strikes or is spent. FireShot hands a strike to ProcessHit, and RegisterHit
 * deals the damage. The pellets map links them: it is empty when a shot begins, and records the
 * objects struck so that one shot does not count several hits for the same object. The reload
 * loads shell by shell through the shared loop and works the pump after it.
 */
#include "items/Shotgun.h"
#include <cmath>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "data/ItemProfile.h"
#include "engine/Numbers.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelRaycaster.h"
#include "engine/OrvelWorld.h"
#include "engine/Random.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"

namespace {
constexpr int kHitAreaFromPosition = 12;

float Rand01() { return static_cast<float>(OrvelRand()) / static_cast<float>(ORVEL_RAND_MAX); }

float Distance(const float a[3], const float b[3]) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
}  // namespace

int CShotgun::GetPelletCount() const {
    if (!profile) return 0;
    const float n = profile->Get(ITEM_SHOTS_PER_FIRE);
    // A count that is NaN, infinite, zero or negative fires nothing.
    if (!std::isfinite(n) || n <= 0.0f) return 0;
    // A profile's count is a handful; a wild value must not stall the frame.
    return FloatToInt(n > 1000.0f ? 1000.0f : n);
}

void CShotgun::FireShot() {
    if (!owner || !profile || !g_pRender) return;
    pellets.clear();
    // Both flags are set once before the loop, so all pellets of the shot share them.
    horseWarningArmed = 1;
    hunterWarningArmed = 1;
    const float spread = profile->Get(ITEM_SHOT_SPREAD_ANGLE);
    const int n = GetPelletCount();
    for (int pellet = 0; pellet < n; ++pellet) {
        // Each angle lies between -spread and +spread: a random 0.75 with a spread of 4 gives 2.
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
        // Walks the path in straight segments. Each starts where the last one ended, so no gap is
        // left between them; the first segment that strikes ends the pellet.
        for (int i = 0;; ++i) {
            float point[3];
            VectorCopy(point, eye);
            if (!GetTrajectoryPoint(i, direction, point)) break;   // spent without a hit
            SetShotFilter();
            COrvelRaycaster* ray = g_pRender->GetRaycaster();
            if (!ray) break;
            if (ray->TraceSegment(start, point)) {
                // Measured straight from the eye, not added up along the segments.
                ProcessHit(ray, start, Distance(eye, ray->GetHitPosition()));
                break;
            }
            VectorCopy(start, point);
        }
    }
    // The map holds plain agent pointers, which are not kept beyond the shot.
    pellets.clear();
}

int CShotgun::ProcessHit(COrvelRaycaster* query, const float segmentStart[3], float distance) {
    // The result is dropped: a pellet that struck something is reported as handled whatever the
    // base class returned.
    ProcessHitWithSplash(query, segmentStart, distance);
    return 1;
}

// The energy and the distance the animal keeps are the pellet's distance from the eye, as the
// rifle's: the ray's own hit distance only counts from the start of the segment that struck.
int CShotgun::RegisterHit(COrvelRaycaster* query, CAgent* animal, float distance) {
    if (!query || !animal) return 1;
    const float energy = GetEnergyAtDistance(distance);
    if (!animal->IsDead()) {
        const int key = query->GetHitObjectId();
        // Three pellets in the same object add one hit but call Hit three times. The entry stays
        // when the first of them kills, and an animal dead beforehand is not counted.
        if (pellets.find(key) == pellets.end() && animal->GetType(1) == AGENT_ANIMAL)
            static_cast<CAnimal*>(animal)->AddHit();
        pellets[key] = animal;
    }
    // Damage is dealt only for an owner who is not remote, while the hurt mark below is placed in
    // both cases.
    if (!IsOwnerRemote()) animal->Hit(query->GetHitPosition(), energy, distance, owner, kHitAreaFromPosition);
    animal->AddHurtMark(query, GetFileName(ITEM_FILE_HURT_MARK));
    return 1;
}

void CShotgun::AnimateReload() {
    if (reloadTimer == 0.0f || !fpAnims[ITEM_ANIM_RELOAD] || !profile || !owner) return;
    const float p = reloadFrame;
    CWeapon::AnimateReload();
    const float f = reloadFrame;
    // After a rewind f is out of date, so the pump must not be posed from it.
    if (!RunCartridgeLoop(p, f)) return;
    const float first = profile->Get(ITEM_RELOAD_FIRST_FRAME), last = profile->Get(ITEM_RELOAD_LAST_FRAME);
    if (first <= f && f <= last) {
        // A window of no length is a pump at its end.
        shootPhase = last > first ? (f - first) / (last - first) : 1.0f;
        // Only the step from 0 to a moving phase sounds, so a pump is heard once and not on every
        // frame of its window.
        if (previousShootPhase == 0.0f && shootPhase != 0.0f) {
            PlaySound(ITEM_FILE_SOUND_PUMP);
            MakeNoise(NOISE_WEAPON_RELOAD);
        }
    }
    COrvelModelInstance* fp = GetFirstPersonModel();
    // Poses the weapon by the same phase: with 11 frames, phase 0.5 shows frame 5.
    if (fp && shootPhase != 0.0f)
        fp->SetAnimationTime(static_cast<float>(fp->GetAnimationFrameCount() - 1) * shootPhase);
}
