/*
 * Turns the state of the hunter's physics body into what others see and hear of him.
 * UpdateLookBones lets the model's heading trail the view and spreads the difference over the
 * spine and head, and UpdateStanceBlends reads that heading to detect turning on the spot.
 * ApplyBodyAnimations advances and plays the weighted clips, and the cycle counts it leaves tell
 * UpdateFootsteps when a foot lands in third person. In first person the body's walk phase is used
 * instead.
 */
#include <cmath>
#include <string>
#include "agents/Hunter.h"
#include "data/DatabaseModelLists.h"
#include "data/HunterProfile.h"
#include "engine/Log.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelWorld.h"
#include "engine/Strings.h"
#include "engine/Random.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "game/MediaHelpers.h"
#include "game/PhysicsBody.h"
#include "items/HunterHolder.h"
#include "session/GameClient.h"

namespace {
float Limit(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Stops at the target instead of passing it: from 10 towards 12 with a step of 5 gives 12.
float MoveToward(float value, float target, float step) {
    if (value < target) return value + step > target ? target : value + step;
    if (value > target) return value - step < target ? target : value - step;
    return value;
}

// These clips loop, while the others stop on their last frame.
bool IsMovementAnimation(int i) {
    return i == HUNTER_ANIM_WALK || i == HUNTER_ANIM_RUN || i == HUNTER_ANIM_CROUCH || i == HUNTER_ANIM_TURN;
}

// The bones the look turns, in turning order: the spine and neck, the head, the upper arms.
const char* const LOOK_BONES[7] = {"Spine1", "Spine2", "Spine3", "Neck", "Head", "R UpperArm", "L UpperArm"};
// UpdateLookBones addresses the bones by position: 0 to 3 bend together, 4 is the head, 5 and 6
// the arms. Reordering the list would turn the wrong bones.
const char* LookBoneName(int i) { return LOOK_BONES[i]; }
}  // namespace

// The common animation resource of body animation i, or null when the hunter has none.
static COrvelResource* AnimationResource(CDatabaseModelLists* lists, int i) {
    return lists && i >= 0 && i < HUNTER_COMMON_ANIM_COUNT ? lists->animations[i] : nullptr;
}

// A missing clip counts as 0 frames, which callers must test before dividing.
static int FrameCount(CDatabaseModelLists* lists, int i) {
    COrvelResource* r = AnimationResource(lists, i);
    return r ? r->GetCount() : 0;
}

void CHunter::UpdateLookBones() {
    if (!body) return;
    const float p = body->GetPitch();
    float d = std::fabs(p - smoothedPitch);
    // The step grows with the square of the gap, so large changes are caught up fast and small
    // ones glide. A gap of 20 degrees at a frameTime of 0.05 moves 400 * 0.05 * 0.1 = 2 degrees.
    smoothedPitch = MoveToward(smoothedPitch, p, d * d * frameTime * 0.1f);

    float y = body->GetYaw();
    d = AngleDiff(&y, modelHeading, 1);
    // The body follows the view more slowly at rest: the root is about 0.32 at zero speed and
    // reaches 1 at a speedRatio of 0.9.
    float step = d * d * frameTime * 0.075f * std::sqrt(Limit(speedRatio + 0.1f, 0.0f, 1.0f));
    // What exceeds 89 degrees is made up at once, so the body cannot trail the view by more than
    // that.
    if (d > 89.0f) step += d - 89.0f;
    modelHeading = MoveToward(modelHeading, y, step);
    while (modelHeading >= 360.0f) modelHeading -= 360.0f;
    while (modelHeading < 0.0f) modelHeading += 360.0f;
    // The same turn as before the wrap, measured against the wrapped heading.
    AngleDiff(&y, modelHeading, 1);

    bendPitch = smoothedPitch * 0.1f;
    // The turn is halved between spine and head. A gap of 40 degrees gives 20 each, and the four
    // spine and neck bones take 5 apiece.
    spineTwist = (y - modelHeading) * 0.5f;
    headTwist = (y - modelHeading) - spineTwist;
    headPitch = (p - smoothedPitch) * 0.5f;
    // Leaning fades the pitch out: a lean of 15 leaves 60 percent of it, and 37.5 or more leaves
    // none.
    const float l = Limit(std::fabs(lean) / 37.5f, 0.0f, 1.0f);
    bendPitch = bendPitch * (1.0f - l);
    headPitch = headPitch * (1.0f - l);
    const float g = lean * 0.2f;
    // The smoothed values above are still kept up to date when no bones are turned.
    if (firstPerson || !skeleton) return;

    const float a = std::sqrt(Limit(1.0f - aimBlend, 0.0f, 1.0f));
    // A model's bone names differ even ignoring case, so the bone found last is still the one
    // FindBone answers while it bears that name; only then is the name looked up again. A
    // skeleton's bones stay as they were set up, so on the same one nothing is compared.
    if (lookBonesOn != skeleton || lookBonesSerial != skeleton->GetSerial()) {
        for (int i = 0; i < 7; ++i) {
            const char* kept = skeleton->GetBoneName(lookBones[i]);
            if (!kept || StrICmp(kept, LookBoneName(i)) != 0) lookBones[i] = skeleton->FindBone(LookBoneName(i));
        }
        lookBonesOn = skeleton;
        lookBonesSerial = skeleton->GetSerial();
    }
    auto turn = [this](int look, const float m[9]) {
        const int index = lookBones[look];
        if (index < 0) {
            g_pLog->Error("BONE NOT FOUND! (AGENT = %s, FILENAME = %s, BONE = %s)", GetTypeName(),
                          modelInstance ? modelInstance->GetFileName() : "", LookBoneName(look));
            return;
        }
        skeleton->SetBoneRotation(index, m);
    };
    // Bones turned by the same angles share one frame.
    float m[9];
    DegreesToUVN(bendPitch, -0.25f * spineTwist - g, 0.0f, m);
    for (int i = 0; i < 4; ++i) turn(i, m);
    DegreesToUVN(bendPitch + headPitch, -headTwist - g, 0.0f, m);
    turn(4, m);
    if (a != 0.0f) {
        // Minus four times bendPitch is the opposite of what the four spine and neck bones
        // received together, so the arms do not follow the bend. The effect fades as aimBlend
        // nears 1.
        DegreesToUVN(-4.0f * bendPitch * a, 0.0f, 0.0f, m);
        turn(5, m);
        turn(6, m);
    }
}

void CHunter::UpdateStanceBlends() {
    if (!skeleton || !body) return;
    const float s = speed;
    // A copy, because AngleDiff takes a pointer and modelHeading must not be altered here.
    float diff = modelHeading;
    const bool turning = s < 2.0f && !crouched && AngleDiff(&diff, lastModelHeading, 0) > 6.0f;
    auto blend = [this](int i, bool up) {
        if (!AnimationResource(modelLists, i)) return;
        CHunterAnimState& a = animations[i];
        a.weight = Limit(a.weight + (up ? 2.0f : -2.0f) * frameTime, 0.0f, 1.0f);
        // A clip that has faded out is rewound, so it begins at its first frame next time.
        if (a.weight == 0.0f) a.frame = 0.0f;
    };
    blend(HUNTER_ANIM_TURN, turning);
    blend(HUNTER_ANIM_STOP, s < 2.0f && !crouched && !turning);
    blend(HUNTER_ANIM_CROUCH_STOP, s < 2.0f && crouched);
    if (AnimationResource(modelLists, HUNTER_ANIM_DIE)) {
        CHunterAnimState& die = animations[HUNTER_ANIM_DIE];
        // The fall fades in but is dropped at once when the hunter is no longer knocked out.
        die.weight = knockedOut ? Limit(die.weight + frameTime, 0.0f, 1.0f) : 0.0f;
    }
    lastModelHeading = modelHeading;
}

void CHunter::ApplyBodyAnimations() {
    if (!skeleton || !body || !profile) return;
    const float channel = body->GetControl(PHYS_SPEED);
    const bool backwards = body->GetControl(PHYS_BACKWARD) != 0.0f;
    bool firstMovement = true;
    for (int i = 0; i < HUNTER_ANIM_COUNT; ++i) {
        COrvelResource* resource = AnimationResource(modelLists, i);
        if (!resource) continue;
        CHunterAnimState& a = animations[i];
        const bool movement = IsMovementAnimation(i);
        if (!movement && a.weight == 0.0f) continue;
        const int n = resource->GetCount();
        // Going by the formula, a larger value plays the clip more slowly: 20 frames with a value
        // of 10 advance at 400 / 10 = 40 frames per unit of time.
        const float fps = profile->animFPS[i];
        // A zero FPS in the profile would make the rate infinite: the frame is held instead.
        float rate = fps != 0.0f ? static_cast<float>(n) * static_cast<float>(n) / fps : 0.0f;
        if (movement) {
            // A movement clip with no speed of its own keeps -1, so the ratio below clamps to 0
            // and the clip stands still; turning is exempt from that scaling.
            float target = -1.0f;
            if (crouched) target = 0.25f;
            else if (i == HUNTER_ANIM_RUN) target = 1.0f;
            else if (i == HUNTER_ANIM_WALK) target = profile->walkSpeedFactor;
            if (firstMovement) {
                // The first movement clip present serves as the base at full weight, and the later
                // ones blend over it.
                a.weight = 1.0f;
                firstMovement = false;
            } else if (!crouched) {
                // An exact comparison: a clip gains weight only while the speed control holds
                // precisely its value. The turning clip is left to UpdateStanceBlends unless the
                // hunter is crouched.
                if (channel == target) a.weight = Limit(a.weight + 5.0f * frameTime, 0.0f, 1.0f);
                else if (i != HUNTER_ANIM_TURN) a.weight = Limit(a.weight - 5.0f * frameTime, 0.0f, 1.0f);
            } else {
                a.weight = Limit(a.weight + (i == HUNTER_ANIM_CROUCH ? 5.0f : -5.0f) * frameTime, 0.0f, 1.0f);
            }
            if (i != HUNTER_ANIM_TURN) rate = target == 0.0f ? 0.0f : rate * Limit(speedRatio / target, 0.0f, 1.0f);
            if (backwards) rate = -rate;
        }
        // The values from before the advance are kept so that UpdateFootsteps can see which frames
        // were passed.
        a.previousFrame = a.frame;
        a.previousCycle = a.cycle;
        a.frame += rate * frameTime;
        // Unlike frame, cycle is not wrapped, so a footfall can still be found when the clip loops
        // between two updates.
        a.cycle += rate * frameTime;
        const float last = static_cast<float>(n > 0 ? n - 1 : 0);
        if (movement && n > 0) {
            a.frame = std::fmod(a.frame, static_cast<float>(n));
            if (a.frame < 0.0f) a.frame += last;
        } else {
            a.frame = Limit(a.frame, 0.0f, last);
        }
    }

    int applied = 0;
    for (int i = 0; i < HUNTER_ANIM_COUNT; ++i) {
        COrvelResource* resource = AnimationResource(modelLists, i);
        CHunterAnimState& a = animations[i];
        if (!resource || a.weight == 0.0f) continue;
        const int n = resource->GetCount();
        const int f = static_cast<int>(Limit(std::floor(a.frame), 0.0f, static_cast<float>(n > 0 ? n - 1 : 0)));
        int next = f + 1;
        // A looping clip blends from its last frame into its first: frame 19.5 of 20 mixes frames
        // 19 and 0 evenly.
        if (next > n - 1) next = IsMovementAnimation(i) ? 0 : (n > 0 ? n - 1 : 0);
        const float fraction = Limit(a.frame - static_cast<float>(f), 0.0f, 1.0f);
        tagBoneMap* map = nullptr;
        if (modelLists && modelIndex >= 0 && modelIndex < static_cast<int>(modelLists->animationIds[i].size()))
            map = modelLists->animationIds[i][static_cast<size_t>(modelIndex)];
        // The first clip played gets full weight whatever its own, so the pose always has a
        // complete base.
        const float weight = applied == 0 ? 1.0f : a.weight;
        if (!skeleton->PlayAnimation(map, resource, static_cast<float>(f), static_cast<float>(next), fraction, weight))
            g_pLog->Error("APPLYING ANIMATION BONES ERROR! (AGENT = %s, ACTION = %s)", GetTypeName(), HUNTER_ANIMATION_NAMES[i]);
        ++applied;
    }
    if (!applied) g_pLog->Error("NO BONES ANIMATION BLENDING APPLIED! (AGENT = %s)", GetTypeName());
}

void CHunter::UpdateShadow() {
    if (!skeleton) return;
    if (holder) {
        // A holder without a model of its own casts the hunter's shadow as it is.
        COrvelModelInstance* model = holder->GetModel();
        COrvelSkeleton* s = model ? model->GetSkeleton() : nullptr;
        skeleton->SetShadow(s ? s->GetShadowFlag() : 1);
        return;
    }
    if (!knockedOut) {
        skeleton->SetShadow(1);
        return;
    }
    const int n = FrameCount(modelLists, HUNTER_ANIM_DIE);
    // The shadow is dropped once the fall has reached its last frame, or immediately if there is
    // no such clip.
    const bool lying = n == 0 || animations[HUNTER_ANIM_DIE].frame >= static_cast<float>(n - 1);
    skeleton->SetShadow(lying ? 0 : 1);
}

void CHunter::UpdateFootsteps() {
    if (!body) return;
    const int onGround = body->IsOnGround();
    const float phase = body->GetWalkPhase();
    if (onGround) {
        const bool run = !crouched && body->GetControl(PHYS_SPEED) == 1.0f;
        if (!firstPerson) {
            if (!wasOnGround) {
                PlayFootstep("Jump", 2, 4);
            } else {
                const int i = crouched ? HUNTER_ANIM_CROUCH : (run ? HUNTER_ANIM_RUN : HUNTER_ANIM_WALK);
                const int n = FrameCount(modelLists, i);
                if (n > 0 && profile) {
                    const CHunterAnimState& a = animations[i];
                    for (float f : profile->footsteps[i]) {
                        // Places the footfall in the current loop: with 20 frames and a footfall
                        // at 5, a cycle going from 44 to 46 gives 45, which has just been passed.
                        // The second half of the test below covers walking backwards.
                        const float frame = static_cast<float>(n) * std::floor(a.cycle / static_cast<float>(n)) + f;
                        const bool falls = (frame > a.previousCycle && frame <= a.cycle) || (frame > a.cycle && frame <= a.previousCycle);
                        if (!falls) continue;
                        if (i == HUNTER_ANIM_RUN) PlayFootstep("Run", 4, 2);
                        else PlayFootstep("Walk", 4, 0);
                    }
                }
            }
        } else {
            body->GetState()->stepRate = crouched ? 3.0f : (run ? 1.0f : 2.5f);
            if (!wasOnGround) {
                // Touching the ground after being in the air sounds as a landing and replaces any
                // step in that update.
                PlayFootstep("Jump", 2, 4);
            } else if ((phase < 0.5f) != (lastWalkPhase < 0.5f)) {
                if (run) PlayFootstep("Run", 4, 2);
                else PlayFootstep("Walk", 4, 0);
            }
        }
    }
    // Stored in the air as well, since the next contact with the ground is recognised by it.
    wasOnGround = onGround;
    lastWalkPhase = phase;
}

void CHunter::PlayFootstep(const char* name, int variants, int noiseType) {
    if (!body) return;
    // The noise is made for any hunter with a body, before the returns below that concern only
    // sound and prints on this machine.
    g_pGame->MakeNoise(body->GetPosition(), noiseType, this);
    CHunter* local = g_pGameClient ? g_pGameClient->GetLocalHunter() : nullptr;
    if (!local) return;
    float q[3];
    VectorCopy(q, body->GetPosition());
    q[1] = g_pGame->GetTerrainHeight(q[0], q[2], 0) + 0.01f;
    if (const char* material = g_pGameClient->GetGroundMaterial(q)) {
        // The variant is a single digit from 1: with 4 variants a remainder of 2 picks 3. The
        // inner test avoids a division by zero.
        const std::string file = std::string("Data\\Hunters\\Common\\Footsteps\\") + name + material +
                                 static_cast<char>('1' + OrvelRand() % (variants > 0 ? variants : 1)) + ".wav";
        Play3DSound(file.c_str(), body->GetPosition(), 1.0f);
    }
    float s[SKILL_COUNT];
    local->GetSkills(s);
    // The skill is that of the local hunter, who sees the print, not of the one who leaves it. The
    // chance runs from 0.25 at skill 0 to 0.75 at skill 1.
    const float chance = 0.25f + 0.5f * s[SKILL_TRACKING];
    if (static_cast<float>(OrvelRand()) / 32767.0f > chance) return;
    float p[3] = {0, 0, 0}, m[9];
    MatrixIdentity(m);
    if (modelInstance) {
        modelInstance->GetPosition(p);
        modelInstance->GetOrientation(m);
    } else {
        VectorCopy(p, body->GetPosition());
    }
    const char* file;
    // Prints are set 2 units to either side along the first row of the orientation. The foot
    // changes only when a print is left, so visible prints alternate even when some are skipped.
    if (nextFoot == 1) {
        for (int i = 0; i < 3; ++i) p[i] += 2.0f * m[i];
        file = "Data\\Hunters\\Common\\Footsteps\\LeftFoot.lay";
        nextFoot = -1;
    } else {
        for (int i = 0; i < 3; ++i) p[i] -= 2.0f * m[i];
        file = "Data\\Hunters\\Common\\Footsteps\\RightFoot.lay";
        nextFoot = 1;
    }
    g_pGameClient->PlayPositionalSound(p, m, 1.5f, 180.0f, g_pRender ? g_pRender->GetResourceByName(file) : -1);
}
