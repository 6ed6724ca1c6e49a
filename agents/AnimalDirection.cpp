// Where an animal goes: the probe of the ground ahead and the choice of a direction.
#include <cmath>
#include "agents/Animal.h"
#include "data/AISettings.h"
#include "engine/VectorMath.h"
#include "game/FPSPhysics.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "game/PhysicsBody.h"

namespace {
// A probe never samples more than this many points, whatever the settings say.
constexpr int kMaxProbePoints = 1000;
}  // namespace

// Writes the unit vector from a to b and returns the distance. For equal points both are zero, so
// callers test the result before they use the direction.
float Direction3D(const float a[3], const float b[3], float out[3]) {
    float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (distance == 0.0f) {
        VectorClear(out);
        return 0.0f;
    }
    for (int i = 0; i < 3; ++i) out[i] = d[i] / distance;
    return distance;
}

// The margin of 500 units is the distance at which AvoidMapBorders starts to push.
int CAnimal::IsNearMapBorder(const float point[3]) const {
    CPhysicsLimits limits;
    if (g_pGame && g_pGame->GetPhysics()) g_pGame->GetPhysics()->GetLimits(&limits);
    return point[0] <= -limits.xExtent + 500.0f || point[2] <= -limits.zExtent + 500.0f ||
                   point[0] >= limits.xExtent - 500.0f || point[2] >= limits.zExtent - 500.0f
               ? 1
               : 0;
}

// Samples the ground every 10 units and returns 1 only if each point is good. The share of good
// points stays in probeRatio, which FindFreeDirection uses to rank blocked directions. Without
// body, profile, game or direction it reports a free way.
int CAnimal::ProbeDirection(const float direction[3]) {
    probeRatio = 1.0f;
    if (!body || !profile || !g_pGame || !direction) return 1;
    const int escaping = IsEscaping();
    const int avoid = profile->avoidWater;
    // The search for water lifts the profile's dislike of it; otherwise no probe would let the
    // animal reach its drinking place.
    const bool waterIsBad = !lookingForWater && (avoid == AVOID_WATER_ALWAYS || (avoid == AVOID_WATER_NOT_ESCAPING && !escaping) ||
                                                 (avoid == AVOID_WATER_ESCAPING && escaping));
    // A setting of 20 gives a length of 300 and 29 points, from 10 to 290. A setting of 0 still
    // leaves 9.
    const float length = SettingOf(AI_BUILD_PATH_LOOK_AHEAD_DIST) * 10.0f + 100.0f;
    const float maxAngle = profile->maxMoveAngle;
    const float* origin = body->GetPosition();
    int good = 0, points = 0;
    float previous = 0.0f;
    for (int k = 1; k <= kMaxProbePoints; ++k) {
        const float distance = 10.0f * static_cast<float>(k);
        if (!(distance < length)) break;
        float p[3] = {origin[0] + direction[0] * distance, 0.0f, origin[2] + direction[2] * distance};
        const float h = g_pGame->GetTerrainHeight(p[0], p[2], 0);
        bool bad = IsNearMapBorder(p) != 0;
        // The first point has no previous height to compare with, and a maximum angle of 0 turns
        // the slope test off.
        if (!bad && maxAngle != 0.0f && k > 1) {
            const float slope = SlopeAngleDeg(previous, h, 0.1f);
            bad = slope > maxAngle || slope < -maxAngle;
        }
        if (!bad && waterIsBad) {
            p[1] = h + 0.01f;
            bad = g_pGame->IsOnWater(p, 0.0f) != 0;
        }
        previous = h;
        ++points;
        if (!bad) ++good;
    }
    if (points > 0 && good < points) probeRatio = static_cast<float>(good) / static_cast<float>(points);
    return probeRatio == 1.0f ? 1 : 0;
}

// The direction is both input and result. An animal at least groupRadius from its anchor tries to
// return first; the ground mark takes precedence over the group leader. If that way is blocked, or
// no return is needed, the search fans out from the present direction.
void CAnimal::FindFreeDirection(float direction[3], int skipAnchor) {
    if (!body || !profile) return;
    const float* position = body->GetPosition();
    if (!skipAnchor) {
        const float* anchor = nullptr;
        if (keepNearMark) {
            anchor = nearbyMark;
        } else if (groupId >= 0 && groupId != id && g_pGame) {
            CAgent* leader = g_pGame->GetAgent(groupId);
            if (leader && leader->GetBody()) anchor = leader->GetBody()->GetPosition();
        }
        if (anchor && VectorDistanceSq(anchor, position) >= profile->groupRadius * profile->groupRadius) {
            float toward[3];
            Direction2D(position, anchor, toward);
            if (ProbeDirection(toward)) {
                VectorCopy(direction, toward);
                return;
            }
        }
    }
    float pitch = 0.0f, heading = 0.0f;
    VectorToAngles(direction, &pitch, &heading);
    const float step = 5.0f + Rand01() * 5.0f;
    // A step of 7.5 degrees gives 25 rounds, from 0 to 180 degrees on both sides. Small turns come
    // first, so the free way nearest to the present heading wins.
    const int count = FloatToInt(180.0f / step) + 1;
    // Starting below 0 lets even a direction without one good point be recorded, so the fallback
    // at the end is one that was probed.
    float best = -1.0f;
    float bestDirection[3] = {direction[0], 0.0f, direction[2]};
    for (int k = 0; k < count; ++k) {
        for (const float sign : {1.0f, -1.0f}) {
            float d[3];
            AnglesToVector(0.0f, heading + sign * static_cast<float>(k) * step, d);
            d[1] = 0.0f;
            if (ProbeDirection(d)) {
                VectorCopy(direction, d);
                return;
            }
            if (probeRatio > best) {
                best = probeRatio;
                VectorCopy(bestDirection, d);
            }
        }
    }
    VectorCopy(direction, bestDirection);
}

// Heads straight away from the danger, varied by up to 5 degrees either way. If that is blocked,
// the fan starts from there and skips the anchor, so the group cannot draw the animal back.
void CAnimal::FindEscapeDirection(float direction[3], const float danger[3]) {
    if (!body) return;
    if (Direction2D(danger, body->GetPosition(), direction) != 0.0f) {
        float pitch = 0.0f, heading = 0.0f;
        VectorToAngles(direction, &pitch, &heading);
        AnglesToVector(0.0f, heading + (2.0f * Rand01() - 1.0f) * 5.0f, direction);
        direction[1] = 0.0f;
        if (ProbeDirection(direction)) return;
    }
    FindFreeDirection(direction, 1);
}

void CAnimal::FindAttackDirection(float direction[3], const float target[3]) {
    if (!body) return;
    if (Direction3D(body->GetPosition(), target, direction) != 0.0f) {
        // The height is dropped and the length restored, because the probe multiplies the
        // direction by ground distances.
        direction[1] = 0.0f;
        VectorNormalize(direction);
        if (ProbeDirection(direction)) return;
    }
    FindFreeDirection(direction, 1);
}

// A given direction is taken only if its probe passes, otherwise 0 is returned and the old one
// stays. Without one, the choice follows escape, attack, then free roaming, and returns 1 even if
// no way is fully free.
int CAnimal::ChooseDirection(const float* given) {
    if (IsDead()) return 1;
    // The time is renewed before a given direction is probed, so a refusal postpones the next
    // choice too.
    if (escapeSource) nextDirectionTime = clock + 2.0f + Rand01() * 4.0f;
    else if (attackTarget) nextDirectionTime = clock + 2.0f + Rand01() * 2.0f;
    else nextDirectionTime = clock + 10.0f + Rand01() * 10.0f;
    if (given) {
        if (!ProbeDirection(given)) return 0;
        VectorCopy(movementDirection, given);
        BuildPathAhead(movementDirection);
        return 1;
    }
    if (escapeSource) FindEscapeDirection(movementDirection, escapeSourcePosition);
    else if (attackTarget && attackTarget->GetBody()) FindAttackDirection(movementDirection, attackTarget->GetBody()->GetPosition());
    else FindFreeDirection(movementDirection, 0);
    BuildPathAhead(movementDirection);
    // With 0 here, the 0.15 that FollowPath adds counts as progress, and the new path is not laid
    // again at once.
    pathAmount = 0.0f;
    return 1;
}
