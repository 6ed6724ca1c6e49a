/*
 * Runs a bow from the draw to the arrow's flight. For a local hunter one press starts the draw,
 * and another, once aimProgress has reached 1, looses the arrow. Use records the wish or the shot;
 * Update then advances draw, hold and re-nock and swaps the strings and the hand's arrow to match.
 * UpdateWorld moves arrows in flight even while the bow is lowered, and PostRender stretches the
 * strings between their nodes. On a hit an arrow's model passes from the flight list to the struck
 * object's attachment set or to a capped list of stuck arrows.
 */
#include "items/Bow.h"
#include <cmath>
#include "agents/Hunter.h"
#include "data/ItemProfile.h"
#include "engine/EngineTypes.h"
#include "engine/Numbers.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelRaycaster.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelTerrain.h"
#include "engine/OrvelWorld.h"
#include "engine/Random.h"
#include "engine/VectorMath.h"
#include "game/AttachmentSet.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "game/MediaHelpers.h"
#include "items/HunterHolder.h"
#include "items/Scope.h"

namespace {
constexpr const char* kHitGround = "Data\\Items\\Common\\ArrowHitGround.wav";
constexpr const char* kHitBody = "Data\\Items\\Common\\ArrowHitBody.wav";
constexpr const char* kHitWood = "Data\\Items\\Common\\ArrowHitWood.wav";
// How far under the ground beneath it an arrow may be before it counts as gone: the ground's
// own ray test stops it well before.
constexpr float kUnderGround = 10.0f;
// Without a terrain to leave, an arrow flies at most this long.
constexpr float kMaxFlightWithoutTerrain = 30.0f;

float Rand01() { return static_cast<float>(OrvelRand()) / static_cast<float>(ORVEL_RAND_MAX); }

float Distance(const float a[3], const float b[3]) {
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
}  // namespace

float CBow::GetDrawTime() const { return profile ? ReducedBySkill(profile->Get(ITEM_AIM_TIME)) : 0.0f; }
float CBow::GetReloadTime() const { return profile ? ReducedBySkill(profile->Get(ITEM_RELOAD_TIME)) : 0.0f; }

// Skill lengthens the hold by up to half at a skill of 1: a base of 4 seconds becomes 5 at skill
// 0.5 and 6 at skill 1.
float CBow::GetHoldTime() const {
    if (!profile) return 0.0f;
    const float h = profile->Get(ITEM_MAX_AIM_TIME);
    return h + h * GetSkill() * 0.5f;
}

// Frees the models this bow still owns, in flight or stuck. Arrows handed to an attachment set are
// in neither list and are left alone. The held arrow and strings are detached before the base
// release, as finding their parents needs the bow's own links.
void CBow::Release() {
    for (const CArrowRecord& arrow : arrows)
        if (g_pRender) g_pRender->ReleaseModel(arrow.model);
    arrows.clear();
    for (int model : stuckArrows)
        if (g_pRender) g_pRender->ReleaseModel(model);
    stuckArrows.clear();
    DetachArrowModel();
    DetachStrings();
    CWeapon::Release();
}

void CBow::SetRaised() {
    CWeapon::SetRaised();
    aimProgress = 1.0f;
}

// Entry 0 is the first-person view and entry 1 the third-person one; the index also selects the
// slot in every link array. A bow model is null while it is not attached, so callers that attach
// to it test for that.
void CBow::GetViews(View views[2]) const {
    COrvelModelInstance* hands = owner ? owner->GetHandsInstance() : nullptr;
    COrvelModelInstance* body = owner ? owner->GetModelInstance() : nullptr;
    views[0] = {hands, hands && fpModelLink >= 0 ? hands->GetChild(fpModelLink) : nullptr, 0};
    views[1] = {body, body && tpModelLink >= 0 ? body->GetChild(tpModelLink) : nullptr, 1};
}

// Returns -1 when the bow, the file or the node is missing, which the link arrays read as nothing
// attached.
int CBow::AttachString(COrvelModelInstance* bowModel, const char* node) {
    const char* file = GetFileName(ITEM_FILE_STRING);
    if (!bowModel || !file) return -1;
    int index = -1;
    if (!bowModel->GetNodePosition(node, nullptr, &index)) return -1;
    return AttachChildModel(bowModel, file, index, 0, nullptr);
}

// One string spans the whole bow while no arrow is nocked. The first-person link alone decides
// whether the work is already done, and the other kind of string is removed first so that the two
// never show together.
void CBow::AttachTopString() {
    if (singleStringLinks[0] >= 0) return;
    DetachStrings();
    View views[2];
    GetViews(views);
    for (const View& v : views)
        if (v.bowModel) singleStringLinks[v.index] = AttachString(v.bowModel, "line_top");
}

// Two halves, from the top and the bottom of the bow, can each be stretched to the drawing hand
// and so form the bent string.
void CBow::AttachStrings() {
    if (topStringLinks[0] >= 0) return;
    DetachStrings();
    View views[2];
    GetViews(views);
    for (const View& v : views) {
        if (!v.bowModel) continue;
        topStringLinks[v.index] = AttachString(v.bowModel, "line_top");
        bottomStringLinks[v.index] = AttachString(v.bowModel, "line_bottom");
    }
}

// The arrow is a child of the hunter's model, not of the bow, so it follows the drawing hand. It
// still waits for the bow model of that view to exist.
void CBow::AttachArrowToHand() {
    if (arrowLinks[0] >= 0) return;
    View views[2];
    GetViews(views);
    for (const View& v : views)
        if (v.bowModel && arrowLinks[v.index] < 0)
            arrowLinks[v.index] = AttachAtNode(v.hunterModel, "line_top_mao", GetFileName(ITEM_FILE_ARROW), 32);
}

void CBow::DetachStrings() {
    View views[2];
    GetViews(views);
    for (const View& v : views) {
        DetachLink(v.bowModel, &topStringLinks[v.index]);
        DetachLink(v.bowModel, &bottomStringLinks[v.index]);
        DetachLink(v.bowModel, &singleStringLinks[v.index]);
    }
}

// Must use the hunter's model, since that is where the arrow was attached; the strings are
// detached from the bow.
void CBow::DetachArrowModel() {
    View views[2];
    GetViews(views);
    for (const View& v : views) DetachLink(v.hunterModel, &arrowLinks[v.index]);
}

void CBow::UpdateStrings() {
    View views[2];
    GetViews(views);
    // A string starts at the node it was attached to, and its far end is set here as a target
    // point. If the child is gone, the link is cleared so that a new string can be attached.
    auto follow = [](COrvelModelInstance* bowModel, int* link, COrvelModelInstance* at, const char* node) {
        if (*link < 0) return;
        COrvelModelInstance* string = bowModel ? bowModel->GetChild(*link) : nullptr;
        if (!string) {
            *link = -1;
            return;
        }
        string->SetTargetMode(1);
        tagNodeRecord record;
        if (at && at->GetNodePosition(node, &record)) string->SetTargetPoint(record.pos);
    };
    // The half strings end at the hand's nodes, the single string at the bow's own lower node.
    for (const View& v : views) {
        follow(v.bowModel, &topStringLinks[v.index], v.hunterModel, "line_top_mao");
        follow(v.bowModel, &bottomStringLinks[v.index], v.hunterModel, "line_bottom_mao");
        follow(v.bowModel, &singleStringLinks[v.index], v.bowModel, "line_bottom");
    }
}

void CBow::PoseHands(int anim, float t, const char* action) {
    PlayAt(owner ? owner->GetHandsSkeleton() : nullptr, fpMaps[anim], fpAnims[anim], t, 1.0f, action);
}

// Returns 1 only when an arrow is loosed; a press that starts the draw returns 0. A remote
// hunter's use skips the checks and the draw, and goes straight to the shot.
int CBow::Use(int held) {
    if (!profile || !owner) return 0;
    if (!IsOwnerRemote()) {
        if (held || reloading || !IsRaised() || useLatencyTimer != 0.0f) return 0;
        if (aimProgress < 1.0f) {
            const int before = aimWanted;
            aimWanted = owner->IsMoving() ? 0 : 1;
            // Only the change from not drawing to drawing starts the clock and the sound, so
            // pressing again in mid-draw does not extend the hold. A moving hunter cannot start a
            // draw, and a press while moving cancels one.
            if (!before && aimWanted) {
                drawStartTime = time;
                PlaySound(ITEM_FILE_SOUND_LOAD);
            }
            return 0;
        }
    }
    const float latency = profile->Get(ITEM_USE_LATENCY);
    useLatencyTimer = latency > 0.0f ? latency : 0.0f;
    PlaySound(ITEM_FILE_SOUND_USE);
    aimWanted = 0;
    drawStartTime = time;
    reloading = 1;
    reloadTimer = GetReloadTime();
    // Written as a negated comparison so that a time that is not a number also becomes 0.
    if (!(reloadTimer > 0.0f)) reloadTimer = 0.0f;
    LaunchArrow();
    tpShotPending = 1;
    return 1;
}

// The model is loaded before the record is made, so a failed load leaves no arrow in the list. The
// caller has already begun the reload by then and continues with it.
void CBow::LaunchArrow() {
    if (!owner || !profile || !g_pRender) return;
    const char* file = GetFileName(ITEM_FILE_PROJECTILE);
    if (!file) return;
    const float* eye = owner->GetViewPosition();
    float direction[3];
    VectorCopy(direction, owner->GetViewDirection());
    tagModelDesc desc;
    desc.file = file;
    VectorCopy(desc.pos, eye);
    CreateUVNFromVector(direction, desc.orient);
    const int handle = g_pRender->LoadModel(&desc);
    if (handle < 0) return;
    // A handle without an instance would never enter a list, so it has to be given back here.
    if (!g_pRender->GetModelInstance(handle)) {
        g_pRender->ReleaseModel(handle);
        return;
    }
    if (fpScopeLink >= 0) {
        // The scope's correction lifts the arrow 0.68 degrees about the view's own horizontal
        // axis, the same at every heading (a frame's positive pitch tips it down).
        float turn[9], frame[9];
        DegreesToUVN(-0.68f, 0.0f, 0.0f, turn);
        float local[3] = {0.0f, 0.0f, 1.0f};
        VectorMulMatrix(local, turn);
        // The frame is built from the unlifted direction, so this must come before the direction
        // is overwritten with the local tilt.
        CreateUVNFromVector(direction, frame);
        VectorCopy(direction, local);
        VectorMulMatrix(direction, frame);
    }
    // Each of the three turns is drawn separately: a spread of 0.5 gives angles between -0.5 and
    // 0.5 degrees.
    const float spread = profile->Get(ITEM_SHOT_SPREAD_ANGLE);
    const float r1 = (Rand01() * 2.0f - 1.0f) * spread;
    const float r2 = (Rand01() * 2.0f - 1.0f) * spread;
    const float r3 = (Rand01() * 2.0f - 1.0f) * spread;
    float turn[9];
    DegreesToUVN(r1, r2, r3, turn);
    VectorMulMatrix(direction, turn);
    CArrowRecord arrow;
    // A profile velocity of 30 becomes 300 world units per second. A speed that is not finite
    // gives an arrow at rest, which then simply falls.
    const float speed = profile->Get(ITEM_ARROW_VELOCITY) * 10.0f;
    for (int i = 0; i < 3; ++i) arrow.velocity[i] = std::isfinite(speed) ? direction[i] * speed : 0.0f;
    VectorCopy(arrow.position, eye);
    VectorCopy(arrow.launchPosition, eye);
    arrow.launchTime = time;
    arrow.model = handle;
    arrows.push_back(arrow);
}

// Changes only the velocity. Friction takes a share of the speed: at 200 with friction 0.5 and a
// step of 0.01, the speed drops by 1 to 199. The fall rate is itself the downward acceleration; it
// grows by 100 per second up to 200, so the path bends down more steeply with time.
void CBow::IntegrateArrow(CArrowRecord* arrow, float step) const {
    const float friction = profile ? profile->Get(ITEM_FRICTION) : 0.0f;
    const float speed = std::sqrt(VectorDot(arrow->velocity, arrow->velocity));
    float slower = speed - speed * step * friction;
    // A long step with high friction would otherwise turn the arrow round.
    if (slower < 0.0f) slower = 0.0f;
    if (speed != 0.0f && std::isfinite(slower)) VectorScale(arrow->velocity, slower / speed);
    arrow->fallRate += 100.0f * step;
    if (arrow->fallRate > 200.0f) arrow->fallRate = 200.0f;
    arrow->velocity[1] -= step * arrow->fallRate;
}

// The terrain is centred on the origin: 256 cells of size 8 reach from -1024 to 1024 on that axis.
// There is no upper limit on height.
int CBow::HasLeftLevel(const CArrowRecord& arrow) const {
    COrvelTerrain* terrain = g_pGame ? g_pGame->GetTerrain() : nullptr;
    if (!terrain) return time - arrow.launchTime > kMaxFlightWithoutTerrain ? 1 : 0;
    int cellsX = 0, cellsZ = 0;
    float size = 0.0f;
    terrain->GetInfo(&cellsX, &cellsZ, &size);
    const float halfX = static_cast<float>(cellsX) * size * 0.5f, halfZ = static_cast<float>(cellsZ) * size * 0.5f;
    const float* p = arrow.position;
    // Must come before the range tests: comparisons with a value that is not a number are false,
    // and such an arrow would never be dropped.
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return 1;
    if (p[0] < -halfX || p[0] > halfX || p[2] < -halfZ || p[2] > halfZ) return 1;
    return p[1] < terrain->GetHeight(p[0], p[2]) - kUnderGround ? 1 : 0;
}

// Releases the model and closes the gap, so index i then names the next arrow and references into
// the list are no longer valid.
void CBow::DropArrow(size_t i) {
    if (g_pRender) g_pRender->ReleaseModel(arrows[i].model);
    arrows.erase(arrows.begin() + static_cast<long>(i));
}

// Takes over the model. New arrows go to the back, so beyond the cap the front one, the oldest, is
// released.
void CBow::KeepStuckArrow(int model) {
    stuckArrows.push_back(model);
    if (static_cast<int>(stuckArrows.size()) > MAX_STUCK_ARROWS) {
        if (g_pRender) g_pRender->ReleaseModel(stuckArrows.front());
        stuckArrows.erase(stuckArrows.begin());
    }
}

void CBow::UpdateArrows() {
    if (!g_pRender || arrows.empty()) return;
    const float dt = frameTime;
    // The arrows in flight lie along their own paths (and arrows loosed together along each
    // other's): they are hidden from the traces of this frame.
    flightModels.clear();
    for (const CArrowRecord& arrow : arrows) {
        COrvelModelInstance* model = g_pRender->GetModelInstance(arrow.model);
        flightModels.push_back({arrow.model, model ? model->GetAlpha() : 0.0f});
        if (model) model->SetAlpha(0.0f);
    }
    // No increment here: an erased arrow moves its successor into index i, and only an arrow that
    // flies on advances it.
    for (size_t i = 0; i < arrows.size();) {
        CArrowRecord& arrow = arrows[i];
        float next[3];
        // The frame's path is a straight line at the velocity left by the previous frame: 300
        // units per second over 0.02 seconds is a segment of 6 units. Drag and fall are applied
        // afterwards and show in the next frame.
        for (int k = 0; k < 3; ++k) next[k] = arrow.position[k] + arrow.velocity[k] * dt;
        horseWarningArmed = 1;
        hunterWarningArmed = 1;
        SetShotFilter();
        COrvelRaycaster* ray = g_pRender->GetRaycaster();
        COrvelModelInstance* model = g_pRender->GetModelInstance(arrow.model);
        const int hit = ray && ray->TraceSegment(arrow.position, next) ? 1 : 0;
        // What was struck is read before the hit processing, which may trace on its own.
        COrvelModelInstance* struck = hit ? ray->GetHitInstance() : nullptr;
        const int node = hit ? ray->GetHitNode() : -1;
        if (hit) {
            // Ends the move at the surface. The distance passed on is measured from the launch
            // point, not from the start of this frame's segment.
            VectorCopy(next, ray->GetHitPosition());
            ProcessHit(ray, arrow.position, Distance(ray->GetHitPosition(), arrow.launchPosition));
        }
        VectorCopy(arrow.position, next);
        if (model) {
            model->SetPosition(arrow.position);
            float facing[3];
            VectorCopy(facing, arrow.velocity);
            VectorNormalize(facing);
            float orientation[9];
            CreateUVNFromVector(facing, orientation);
            model->SetOrientation(orientation);
        }
        if (!hit) {
            // Splits the frame into steps of at most FLIGHT_STEP, so the curve depends less on the
            // frame rate. A frame of 2.5 steps runs two full ones and one half.
            for (float remaining = dt; remaining > 0.0f;) {
                float step = remaining;
                if (remaining > FLIGHT_STEP) {
                    step = FLIGHT_STEP;
                    remaining -= FLIGHT_STEP;
                } else {
                    remaining = 0.0f;
                }
                IntegrateArrow(&arrow, step);
            }
            if (HasLeftLevel(arrow)) DropArrow(i);
            else ++i;
            continue;
        }
        const char* sound = kHitWood;
        // Set when an attachment set has received the model; it must then stay out of the stuck
        // list, or that list would release it later.
        int given = 0;
        if (struck && model) {
            if (IsAttachmentSet(struck->GetCallback())) {
                static_cast<CAttachmentSet*>(struck->GetCallback())->AttachObject(arrow.model, node);
                given = 1;
            }
            // Only a model that is not part of another counts as ground or animal; a hit on a
            // child model keeps the wood sound.
            const int whole = struck->GetOwnerInstance() ? 0 : 1;
            if (whole && g_pGame && struck->GetModelHandle() == g_pGame->GetLevelModel()) sound = kHitGround;
            else if (whole && g_pGame && g_pGame->FindAgentByModelId(struck->GetModelHandle())) sound = kHitBody;
        }
        Play3DSound(sound, arrow.position, 1.0f);
        if (!given) KeepStuckArrow(arrow.model);
        // Removes the record alone. Unlike a dropped arrow, the model stays in the world.
        arrows.erase(arrows.begin() + static_cast<long>(i));
    }
    // The handles are looked up again because arrows may have been dropped in the loop and their
    // models released.
    for (const auto& [handle, alpha] : flightModels)
        if (COrvelModelInstance* model = g_pRender->GetModelInstance(handle)) model->SetAlpha(alpha);
}

// The order matters: held models are attached before strings and arrow, which hang on them, and
// progress values are advanced before the hands are posed from them.
int CBow::Update() {
    if (IsLowered()) {
        DetachArrowModel();
        DetachStrings();
        CWeapon::DetachScope();
        return 1;
    }
    if (!owner || !profile) return 1;
    const float dt = frameTime;
    owner->UpdateAimBlend();

    COrvelModelInstance* hands = owner->GetHandsInstance();
    AttachHeldModels();
    CHunterHolder* holder = owner->GetHolder();
    const int mayUse = holder ? holder->CanUseItems() : 1;
    ResetStrings();
    FadeThirdPersonModel(mayUse, dt);
    // The bow is raised or put away only at rest: no draw, latency or re-nock may be under way.
    if (!reloading && aimProgress == 0.0f && useLatencyTimer == 0.0f && renockProgress == 0.0f) UpdateRaise();
    if (!IsRaised()) aimWanted = 0;
    useLatencyTimer -= dt;
    if (useLatencyTimer < 0.0f) useLatencyTimer = 0.0f;

    // The zoom takes the draw as the previous update left it, since aimProgress advances further
    // down.
    if (fpScopeLink >= 0 && scope) scope->SetZoom(aimProgress);
    else SetAimZoom(aimProgress);

    // A draw time of 0 is an instant draw (and an instant re-nock).
    const float a = GetDrawTime();
    const float h = GetHoldTime();
    if (aimWanted && aimProgress != 1.0f) {
        // With a draw time of 0.5, a frame of 0.1 seconds adds 0.2. The clamp to exactly 1
        // matters, as the tests compare with 1.
        aimProgress = a > 0.0f ? aimProgress + dt / a : 1.0f;
        if (aimProgress > 1.0f) aimProgress = 1.0f;
    } else if (aimWanted) {
        // The hold is counted from the start of the draw: with a draw of 1 second and a hold of 5,
        // about 4 remain at full draw. After that the string eases back without a shot.
        if (drawStartTime + h <= time) {
            aimWanted = 0;
            PlaySound(ITEM_FILE_SOUND_TENSION);
        } else {
            // The sway grows with the share of the hold used up: 2 of 5 seconds give 0.4.
            owner->ApplyAimSway(h > 0.0f ? (time - drawStartTime) / h : 1.0f);
        }
    } else if (aimProgress != 0.0f) {
        aimProgress = a > 0.0f ? aimProgress - dt / a : 0.0f;
        if (aimProgress < 0.0f) aimProgress = 0.0f;
    }
    if (reloading) {
        // Re-nocking climbs from 0 to 1 and is then marked with -1 for one update, in which the
        // hands reach their rest pose. The next update ends the reload. With a draw time of 0.4
        // and frames of 0.1, the values run 0.25, 0.5, 0.75, -1, 0.
        if (renockProgress < 0.0f) {
            reloading = 0;
            renockProgress = 0.0f;
        } else if (renockProgress != 1.0f) {
            renockProgress = a > 0.0f ? renockProgress + dt / a : 1.0f;
            if (renockProgress >= 1.0f) renockProgress = -1.0f;
        }
    }
    // Moving cancels the draw at any point; the progress then runs back from the next update on.
    if (owner->IsMoving()) aimWanted = 0;

    if (owner->GetHandsSkeleton()) {
        if (!reloading) {
            AttachStrings();
            AttachArrowToHand();
        } else {
            AttachTopString();
            DetachArrowModel();
        }
        COrvelModelInstance* fp = GetFirstPersonModel();
        if (aimProgress == 0.0f && raiseProgress != 0.0f && fpAnims[ITEM_ANIM_CHANGE_ITEM]) {
            // Raising plays the change animation backwards: a raise of 0.25 shows it at 0.75.
            PoseHands(ITEM_ANIM_CHANGE_ITEM, 1.0f - raiseProgress, "CHANGE_ITEM");
            if (fp) fp->SetAnimationTime(0.0f);
        }
        if (aimProgress != 0.0f && fpAnims[ITEM_ANIM_AIM]) {
            PoseHands(ITEM_ANIM_AIM, aimProgress, "AIM");
            if (fp) fp->SetAnimationTime(static_cast<float>(fp->GetAnimationFrameCount() - 1) * aimProgress);
        }
        if (fpScopeLink >= 0) {
            // Hands, bow and scope fade over the last quarter of the draw: opaque up to 0.75, half
            // visible at 0.875 and gone at 1.
            float fade = (aimProgress - 0.75f) * 4.0f;
            if (fade < 0.0f) fade = 0.0f;
            const float alpha = 1.0f - fade;
            if (hands) hands->SetAlpha(alpha);
            if (fp) {
                fp->SetAlpha(alpha);
                if (COrvelModelInstance* c = fp->GetChild(fpScopeLink)) c->SetAlpha(alpha);
                if (COrvelModelInstance* c = fpScopeSupportLink >= 0 ? fp->GetChild(fpScopeSupportLink) : nullptr)
                    c->SetAlpha(alpha);
            }
        }
        AnimateReload();
    }
    return 1;
}

// Re-nocking reuses the aim animation in reverse: progress 0.25 poses it at 0.75, and the end mark
// -1 poses it at 0.
void CBow::AnimateReload() {
    if (renockProgress != 0.0f && fpAnims[ITEM_ANIM_AIM])
        PoseHands(ITEM_ANIM_AIM, renockProgress < 0.0f ? 0.0f : 1.0f - renockProgress, "AIM / backwards");
    if (COrvelModelInstance* fp = GetFirstPersonModel()) fp->SetAnimationTime(0.0f);
}

// The base poses the hunter first; the bow's own animation then follows the draw. With 31 frames
// the last index is 30, so half a draw shows frame 15.
void CBow::AnimateThirdPerson(float p) {
    CWeapon::AnimateThirdPerson(p);
    if (COrvelModelInstance* tp = GetThirdPersonModel())
        tp->SetAnimationTime(static_cast<float>(tp->GetAnimationFrameCount() - 1) * aimProgress);
}

int CBow::UpdateWorld() {
    UpdateArrows();
    if (!IsLowered()) AnimateThirdPerson(raiseProgress);
    return 1;
}

// The strings are fitted to the node positions found after rendering, and not at all while the bow
// is lowered.
int CBow::PostRender() {
    if (!IsLowered()) UpdateStrings();
    return 1;
}

int CBow::DrawHUD() {
    if (fpScopeLink < 0 || !scope) return 1;
    // The overlay appears over the second half of the draw: 0 up to 0.5, then 0.5 at 0.75 and 1 at
    // full draw. The flag passed with it is 1 during latency or a reload.
    float q = (aimProgress - 0.5f) * 2.0f;
    if (q < 0.0f) q = 0.0f;
    scope->DrawOverlay(q, useLatencyTimer != 0.0f || reloading ? 1 : 0);
    return 1;
}
