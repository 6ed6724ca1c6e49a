// The animal's pose after the physics step: gaits and one-shot actions blended by weights,
// neck and head toward a point of interest, roll and tail in turns.
#include <cmath>
#include "agents/Animal.h"
#include "data/BoneTranslation.h"
#include "engine/Log.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/Random.h"
#include "engine/VectorMath.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "game/PhysicsBody.h"

namespace {
// Looping actions wrap around to their first frame and get their weights in BlendBoneAnimations.
// The rest run once and hold their last frame.
bool IsLooping(int action) {
    switch (action) {
    case ANIMAL_ACTION_STOP:
    case ANIMAL_ACTION_WALK:
    case ANIMAL_ACTION_RUN:
    case ANIMAL_ACTION_ATTACK:
    case ANIMAL_ACTION_TROT:
    case ANIMAL_ACTION_SWIM:
    case ANIMAL_ACTION_FLY: return true;
    default: return false;
    }
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
void FadeUp(float& weight, float k, float dt) { weight = weight + k * dt > 1.0f ? 1.0f : weight + k * dt; }
void FadeDown(float& weight, float k, float dt) { weight = weight - k * dt < 0.0f ? 0.0f : weight - k * dt; }
}  // namespace

// The order counts: UpdateOneShotWeights sets weights that BlendBoneAnimations reads in the same
// frame, and the tail, neck and head rotations are set after the animations have been played.
// Replicas skip the death count-down and the voice.
int CAnimal::UpdateAfterPhysics() {
    UpdateSpeed();
    UpdateVisibility();
    UpdateRoll();
    UpdateOrientation();
    UpdateSwimming();
    UpdateOneShotWeights();
    BlendBoneAnimations();
    UpdateTailSway();
    UpdateLookAt();
    if (!IsDead()) UpdateFootsteps();
    if (!onWater) {
        UpdateBloodPool();
        UpdateFallSound();
    }
    UpdateBreath();
    if (!IsDead()) UpdateWaterSplash(0);
    if (!remote) UpdateDeathCountdown();
    if (!remote && !IsDead()) UpdateVoice();
    UpdateDroppings();
    return 1;
}

// Zero up to walking pace, then rising with speed. With a walk speed of 0.301, w is 0.3, so a
// ratio of 1 gives 0.7 * 1.3 = 0.91. The 0.001 makes an exact walking pace count as just above the
// threshold. Callers must have checked profile.
float CAnimal::PaceFactor() const {
    const float w = profile->actions[ANIMAL_ACTION_WALK].speed - 0.001f;
    return speedRatio > w ? (speedRatio - w) * (1.0f + w) : 0.0f;
}

// Eases the roll toward a target set by the turn control, with the sign reversed. The easing rate
// is 2 per second at rest and 1 at full speed, so a lean fades faster once the animal slows down.
void CAnimal::UpdateRoll() {
    if (!profile || !body || profile->rollFXFactor == 0.0f) return;
    const float k = ((1.0f - speedRatio) + 1.0f) * frameTime;
    const float target = -body->GetControl(PHYS_TURN) * PaceFactor() * profile->rollFXFactor;
    roll = Clamp(roll + (target - roll) * k, -20.0f, 20.0f);
}

// Works like UpdateRoll with a narrower limit. The angle keeps being updated while the animal is
// hidden, so the tail is already in place when it comes into view.
void CAnimal::UpdateTailSway() {
    if (!profile || !body || profile->moveTailOnCurvesFactor == 0.0f) return;
    const float k = ((1.0f - speedRatio) + 1.0f) * frameTime;
    const float target = -body->GetControl(PHYS_TURN) * PaceFactor() * profile->moveTailOnCurvesFactor;
    tailAngle = Clamp(tailAngle + (target - tailAngle) * k, -7.5f, 7.5f);
    if (!visible || tailAngle == 0.0f || !skeleton) return;
    float m[9];
    DegreesToUVN(0.0f, tailAngle, 0.0f, m);
    for (const std::string& name : profile->bones[HIT_AREA_TAIL]) {
        const int bone = skeleton->FindBone(name.c_str());
        if (bone < 0) {
            if (g_pLog)
                g_pLog->Error("BONE NOT FOUND! (AGENT = %s, FILENAME = %s, BONE = %s)", AGENT_TYPE_NAMES[GetType(-1)],
                              modelInstance ? modelInstance->GetFileName() : "", name.c_str());
            // One missing bone doesn't stop the other tail bones from turning.
            continue;
        }
        SetBoneRotation(bone, m);
    }
}

// Fades the one-shot actions over half a second each way. The current action gains weight and the
// others lose it, so two can overlap during a change.
void CAnimal::UpdateOneShotWeights() {
    if (!boneRecord) return;
    const float dt = frameTime;
    for (const int a : {ANIMAL_ACTION_REST, ANIMAL_ACTION_EAT, ANIMAL_ACTION_DIE, ANIMAL_ACTION_FIGHT, ANIMAL_ACTION_DRINK}) {
        const auto& list = boneRecord->resources[a];
        if (list.empty()) continue;
        // A death uses the fall that matches its cause, so that entry must exist before the weight
        // may rise.
        const size_t entry = a == ANIMAL_ACTION_DIE ? static_cast<size_t>(GetDeathFallEntry()) : 0;
        if (entry >= list.size() || !list[entry]) continue;
        // Resting, eating and drinking wait until the animal has practically stopped; dying and
        // fighting may start at any speed.
        const bool standing = a != ANIMAL_ACTION_REST && a != ANIMAL_ACTION_EAT && a != ANIMAL_ACTION_DRINK ? true : speedRatio < 0.01f;
        CAnimationState& state = primaryStates[a];
        if (a == currentAction && standing) {
            FadeUp(state.weight, 2.0f, dt);
        } else if (state.weight - 2.0f * dt < 0.0f) {
            // Faded out: the action starts from its first frame next time.
            state.weight = 0.0f;
            // The rewind happens only once the weight is gone, so an action resumed during its
            // fade carries on from the frame it had reached.
            state.framePosition = 0.0f;
        } else {
            state.weight -= 2.0f * dt;
        }
    }
}

// Walks the actions in index order. Each usable layer gets its weight, advances its frames and, if
// visible, is played between two neighbouring frames. Frame positions live in primaryStates and
// secondaryStates and advance even when nothing is drawn, so animations stay in step while the
// animal is hidden.
void CAnimal::BlendBoneAnimations() {
    if (!boneRecord || !profile) return;
    const float dt = frameTime;
    bool firstLooping = true;
    bool nothingBlended = true;
    for (int a = 0; a < ANIMAL_ACTION_COUNT; ++a) {
        const auto& list = boneRecord->resources[a];
        const auto& maps = boneRecord->animationIds[a];
        if (list.empty() || !list[0]) continue;
        const bool looping = IsLooping(a);
        // This skips the second layer as well. That layer fades at 5 per second against 2 for the
        // first, so at ordinary frame rates it has reached 0 before the first does.
        if (!looping && primaryStates[a].weight == 0.0f) continue;
        // Eating and drinking need a second entry to loop. Dying needs five, because the slides
        // are entries 3 and 4.
        const bool twoLayers = ((a == ANIMAL_ACTION_EAT || a == ANIMAL_ACTION_DRINK) && list.size() > 1) ||
                               (a == ANIMAL_ACTION_DIE && list.size() >= 5);
        for (int layer = 0; layer < (twoLayers ? 2 : 1); ++layer) {
            CAnimationState& state = layer ? secondaryStates[a] : primaryStates[a];
            const size_t own = static_cast<size_t>(layer);
            if (!list[own]) continue;
            bool layerLooping = layer == 1 || looping;
            const float n = static_cast<float>(list[own]->GetCount());
            const float fps = profile->actions[a].animFPS;
            // A rate of 0 holds the frame.
            float step = fps > 0.0f ? n * n / fps : 0.0f;
            size_t applied = own;
            if (layerLooping) {
                if (firstLooping) {
                    firstLooping = false;
                    // The first looping layer is pinned at full weight as the base for later
                    // layers, so it takes no part in the fades below.
                    state.weight = 1.0f;
                } else if (!twoLayers) {
                    // Swimming overrides the gaits: SWIM fades in and the others fade out whatever
                    // the current action is. On land STOP follows the actual speed instead of the
                    // current action, so the standing pose appears only when the body has really
                    // stopped.
                    if (!swimming) {
                        if (a == ANIMAL_ACTION_STOP) {
                            if (speedRatio < 0.01f) FadeUp(state.weight, 5.0f, dt);
                            else FadeDown(state.weight, 5.0f, dt);
                        } else if (a == ANIMAL_ACTION_SWIM) {
                            FadeDown(state.weight, 5.0f, dt);
                        } else if (a == currentAction) {
                            FadeUp(state.weight, 5.0f, dt);
                        } else {
                            FadeDown(state.weight, 5.0f, dt);
                        }
                    } else if (a == ANIMAL_ACTION_SWIM) {
                        FadeUp(state.weight, 5.0f, dt);
                    } else {
                        FadeDown(state.weight, 5.0f, dt);
                    }
                } else if (a == ANIMAL_ACTION_DIE) {
                    // The carcass slides down a slope on the side the slope pushes it.
                    if (currentAction == ANIMAL_ACTION_DIE && body) {
                        const float* v = body->GetSlopePush();
                        // Doubles the strength of the push and caps it at 1.5, which then scales
                        // the playing speed. A push of 0.05 gives 0.1 and one of 0.75 or more
                        // gives 1.5.
                        const float len = Clamp(2.0f * std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 0.0f, 1.5f);
                        // The side is chosen once, at the first push above the threshold, and then
                        // kept, so a carcass can't switch between the two slides. Until then the
                        // layer's weight is left alone.
                        if (slideSide == 0) {
                            if (len > 0.2f) {
                                float h[3] = {v[0], 0.0f, v[2]};
                                VectorNormalize(h);
                                float side[3];
                                AnglesToVector(0.0f, body->GetYaw() + 90.0f, side);
                                // A push against the direction 90 degrees from the body's yaw
                                // gives -1 and entry 3; otherwise it is 1 and entry 4.
                                slideSide = VectorDot(h, side) < 0.0f ? -1 : 1;
                            }
                            step *= len;
                        } else {
                            FadeUp(state.weight, 5.0f, dt);
                            applied = slideSide == -1 ? 3 : 4;
                            float used = len;
                            if (used < 0.2f) {
                                // With hardly any push left the slide stops looping: it plays on
                                // slowly and holds its last frame, so the carcass comes to rest
                                // instead of starting the motion again.
                                layerLooping = false;
                                used = 0.2f;
                            }
                            step *= used;
                        }
                    }
                } else if (primaryStates[a].weight == 1.0f) {
                    // Reached by eating and drinking only. The loop fades in once the first layer
                    // has full weight, so the opening movement blends in before it.
                    FadeUp(state.weight, 5.0f, dt);
                } else {
                    FadeDown(state.weight, 5.0f, dt);
                }
                const float gait = profile->actions[a].speed;
                // Ties the gait to the ground speed: a gait speed of 0.5 at a ratio of 0.25 plays
                // at half rate. It never plays faster than its own rate, and it stands still at
                // ratio 0.
                if (!twoLayers && gait != 0.0f) step *= Clamp(speedRatio / gait, 0.0f, 1.0f);
            } else if (a == ANIMAL_ACTION_DIE) {
                applied = static_cast<size_t>(GetDeathFallEntry());
            }
            if (applied >= list.size() || !list[applied]) continue;
            step *= dt;
            // A single infinite or NaN step would stay in runningFrames for good, since that sum
            // is never reset here.
            if (!std::isfinite(step)) step = 0.0f;
            state.previousFramePosition = state.framePosition;
            state.framePosition += step;
            state.previousRunningFrames = state.runningFrames;
            state.runningFrames += step;
            const int last = list[applied]->GetCount() - 1 > 0 ? list[applied]->GetCount() - 1 : 0;
            if (layerLooping) state.framePosition = n > 0.0f ? std::fmod(state.framePosition, n) : 0.0f;
            else state.framePosition = Clamp(state.framePosition, 0.0f, static_cast<float>(last));
            if (!std::isfinite(state.framePosition)) state.framePosition = 0.0f;
            // Placed after the advance, so silent looping layers keep their frame counts moving
            // and only the playing is skipped.
            if (state.weight == 0.0f) continue;
            // The first layer played counts in full even while it is fading, so later layers have
            // a complete pose to blend onto.
            const float w = nothingBlended ? 1.0f : state.weight;
            nothingBlended = false;
            int f0 = FloatFloorToInt(state.framePosition);
            if (f0 < 0) f0 = 0;
            // The applied entry can have fewer frames than the one that supplied n, so the index
            // is limited to its real last frame.
            if (f0 > last) f0 = last;
            int f1 = f0 + 1;
            // A loop blends its last frame into frame 0 to hide the seam; a one-shot blends the
            // last frame with itself and so holds it.
            if (f1 > last) f1 = layerLooping ? 0 : last;
            const float t = Clamp(state.framePosition - static_cast<float>(f0), 0.0f, 1.0f);
            if (visible && applied < maps.size() &&
                !PlayBoneAnimation(maps[applied], list[applied], static_cast<float>(f0), static_cast<float>(f1), t, w) && g_pLog)
                g_pLog->Error("APPLYING ANIMATION BONES ERROR! (AGENT = %s, ACTION = %s)", AGENT_TYPE_NAMES[GetType(-1)],
                              ANIMAL_ACTION_NAMES[a]);
        }
    }
    // Catches an animal that has no usable animation at all, which would otherwise leave its
    // skeleton unposed without a trace in the log.
    if (nothingBlended && g_pLog) {
        if (currentAction >= 0 && currentAction < ANIMAL_ACTION_COUNT)
            g_pLog->Error("NO BONES ANIMATION BLENDING APPLIED! (AGENT = %s, ACTION = %s)", AGENT_TYPE_NAMES[GetType(-1)],
                          ANIMAL_ACTION_NAMES[currentAction]);
        else
            g_pLog->Error("NO BONES ANIMATION BLENDING APPLIED! (AGENT = %s, ACTION = \"none\")", AGENT_TYPE_NAMES[GetType(-1)]);
    }
}

// Runs two independent motions: a yaw toward the look-at point, shared between neck and head, and
// a series of head pitches. Both ease back to 0 when they end or the animal dies, so the head
// doesn't snap into place.
void CAnimal::UpdateLookAt() {
    const float dt = frameTime;
    lookAtYawTarget = 0.0f;
    if (lookAtActive && !IsDead() && modelInstance) {
        float p[3] = {0, 0, 0};
        modelInstance->GetPosition(p);
        float m[9];
        modelInstance->GetOrientation(m);
        float to[3] = {lookAtTarget[0] - p[0], 0.0f, lookAtTarget[2] - p[2]};
        float forward[3] = {m[6], 0.0f, m[8]};
        float right[3] = {m[0], 0.0f, m[2]};
        VectorNormalize(to);
        VectorNormalize(forward);
        VectorNormalize(right);
        // Height is ignored and the cosine is clamped at 0, so a point behind the animal counts as
        // 90 degrees to the side and the neck never twists further back. The clamp at 1 keeps
        // rounding errors out of acos.
        float angle = std::acos(Clamp(VectorDot(to, forward), 0.0f, 1.0f)) * 57.29578f;
        if (!(VectorDot(to, right) >= 0.025f)) angle = -angle;
        // The weight falls over the look's duration, so the head drifts back gradually: a point at
        // 60 degrees asks for only 30 at half time.
        lookAtYawTarget = angle * lookAtWeight;
    }
    lookAtYaw = Approach(lookAtYaw, lookAtYawTarget, 5.0f * dt);

    float wanted = 0.0f;
    if (!IsDead() && headTurnCount != 0) {
        // Moves to a new pitch every 0.2 s. The frame that brings the count to 0 still uses its
        // target; the next one asks for 0 and levels the head.
        if (clock - lastHeadTurnTime > 0.2f) {
            --headTurnCount;
            lastHeadTurnTime = clock;
            if (headTurnCount % 2 != 0) {
                headPitchTarget = -0.75f;
            } else {
                const float s = 0.5f + 0.5f * Rand01();
                // Even counts draw from -1.4 to -1.1 or from -0.5 to -0.2, which is -42 to -33 or
                // -15 to -6 degrees after the factor 30. Odd counts always ask for -22.5. The size
                // is drawn before the sign, an order that scripted draws must follow.
                headPitchTarget = (randomSource() % 2 != 0 ? -1.0f : 1.0f) * s * 0.6f - 0.8f;
            }
        }
        wanted = headPitchTarget;
    }
    headPitch = Approach(headPitch, wanted * 30.0f, 4.0f * dt);

    if (visible && skeleton && profile) {
        auto turn = [this](const char* name, float pitch, float yaw) {
            const int bone = skeleton->FindBone(name);
            if (bone < 0) {
                if (g_pLog)
                    g_pLog->Error("BONE NOT FOUND! (AGENT = %s, FILENAME = %s, BONE = %s)", AGENT_TYPE_NAMES[GetType(-1)],
                                  modelInstance ? modelInstance->GetFileName() : "", name);
                return;
            }
            float m[9];
            DegreesToUVN(pitch, yaw, 0.0f, m);
            SetBoneRotation(bone, m);
        };
        // The pitch goes to the head alone, while the yaw is split by the two profile factors. A
        // bone whose angles are all zero is left as the animation posed it.
        if (lookAtYaw * profile->lookAtNeckFactor != 0.0f) turn("Neck", 0.0f, lookAtYaw * profile->lookAtNeckFactor);
        if (lookAtYaw * profile->lookAtHeadFactor != 0.0f || headPitch != 0.0f)
            turn("Head", headPitch, lookAtYaw * profile->lookAtHeadFactor);
    }

    lookAtWeight -= dt / lookAtDuration;
    if (lookAtWeight <= 0.0f) {
        lookAtWeight = 0.0f;
        lookAtActive = 0;
    }
}

// Bad input is ignored and an earlier look goes on. The duration must be above zero because
// UpdateLookAt divides by it, and a NaN in the point would pass into the yaw and stay there. A new
// target replaces the old one at full weight.
void CAnimal::SetLookAtTarget(const float point[3], float duration) {
    if (!point || !std::isfinite(point[0]) || !std::isfinite(point[1]) || !std::isfinite(point[2])) return;
    if (!(duration > 0.0f) || !std::isfinite(duration)) return;
    lookAtActive = 1;
    VectorCopy(lookAtTarget, point);
    lookAtWeight = 1.0f;
    lookAtDuration = duration;
}

// Gives 8 to 11 pitch changes, so the looking around lasts about 1.6 to 2.2 s.
void CAnimal::StartLookAround() { headTurnCount = 8 + randomSource() % 4; }

// Without a skeleton this answers 0, which BlendBoneAnimations logs as an error.
int CAnimal::PlayBoneAnimation(tagBoneMap* map, COrvelResource* animation, float frameA, float frameB, float blend, float weight) {
    return skeleton ? skeleton->PlayAnimation(map, animation, frameA, frameB, blend, weight) : 0;
}

void CAnimal::SetBoneRotation(int bone, const float rotation[9]) {
    if (skeleton) skeleton->SetBoneRotation(bone, rotation);
}
