/*
 * Places a scene instance in the world and answers queries about what it shows: its nodes,
 * children, properties, own animation, sound and cameras. World placement is worked out on demand,
 * climbing from instance to parent, and the setters run the same mapping backwards to store values
 * relative to the parent. Vectors are rows multiplied from the left, so a product reads from the
 * innermost frame outwards. Node queries first pose the point by the skeleton, if there is one,
 * and then apply the world transform. Animation calls keep a time in frames and hand it to the
 * skeleton. Model lookups go through the resource and accept an instance without one.
 */
#include "engine/OrvelModelInstance.h"
#include <cstring>
#include "engine/EngineTypes.h"
#include "engine/Memory.h"
#include "engine/ModelCallback.h"
#include "engine/OrvelAnimator.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelTerrain.h"
#include "engine/Sndfx.h"
#include "engine/backend/Backend.h"
#include "engine/scene/AnimationData.h"
#include "engine/scene/EffectData.h"
#include "engine/scene/LevelData.h"
#include "engine/scene/ModelData.h"
#include "engine/scene/SceneMath.h"
#include "engine/scene/SceneSystem.h"
#include "engine/Strings.h"

using namespace scenemath;

namespace {
const CModelData* ModelOf(const COrvelModelInstance* inst) {
    const COrvelResource* r = inst->GetResource();
    return r ? r->GetModel() : nullptr;
}

// Builds a rotation whose rows are right, up and forward, all unit length. The direction wins over
// the up vector, which only picks the roll. Direction (0,0,1) with up (0,1,0) gives the identity;
// a zero direction is taken as (0,0,1).
void FrameFromDirUp(const float* dirIn, const float* upIn, float* f) {
    float fwd[3], up[3], right[3];
    Copy3(dirIn, fwd);
    if (!Normalize3(fwd)) Set3(fwd, 0, 0, 1);
    Copy3(upIn, up);
    Cross3(up, fwd, right);
    if (!Normalize3(right)) {
        // Up along the direction: any side will do.
        const float y[3] = {0, 1, 0}, x[3] = {1, 0, 0};
        // The helper axis must not be nearly parallel to fwd, or the cross product would vanish
        // again. For fwd (0,1,0) the x axis is taken.
        Cross3(std::fabs(fwd[1]) < 0.9f ? y : x, fwd, right);
        Normalize3(right);
    }
    // Up is made anew from the other two rows, so a slanted input up still ends perpendicular to
    // the direction.
    Cross3(fwd, right, up);
    f[0] = right[0]; f[1] = right[1]; f[2] = right[2];
    f[3] = up[0]; f[4] = up[1]; f[5] = up[2];
    f[6] = fwd[0]; f[7] = fwd[1]; f[8] = fwd[2];
}

// Takes the scale out of a world matrix and leaves its turn. A negative scale keeps its sign,
// since a row is divided by its length.
void NormalizeRows(float* m) {
    for (int r = 0; r < 3; ++r) Normalize3(m + r * 3);
}
}  // namespace

COrvelModelInstance::~COrvelModelInstance() {
    CSceneSystem::FreePosed(posed);
    delete skeleton;
    delete terrain;
    delete animator;
}

// Index 0 is the sole component, and terrain comes before the skeleton. The pointer is untyped, so
// the caller has to know which kind of instance it asked.
void* COrvelModelInstance::GetComponent(int index) {
    if (index != 0) return nullptr;
    if (terrain) return terrain;
    return skeleton;
}

int COrvelModelInstance::GetModelId() const { return resource ? resource->GetHandle() : -1; }

// ---------------------------------------------------------------- placement

void COrvelModelInstance::ParentFrame(float m[9], float t[3]) {
    if (!parent) {
        Identity(m);
        Set3(t, 0, 0, 0);
        return;
    }
    float pm[9], pt[3];
    parent->ComputeWorld(pm, pt);
    const CModelData* model = ModelOf(parent);
    if (parentNode >= 0 && model && parentNode < static_cast<int>(model->nodes.size())) {
        const tagNodeDef& n = model->nodes[parentNode];
        float p[3], d[3], u[3], f[9];
        if (parent->skeleton) {
            parent->skeleton->PosePoint(n.bone, n.pos, p);
            parent->skeleton->PoseVector(n.bone, n.dir, d);
            parent->skeleton->PoseVector(n.bone, n.up, u);
        } else {
            Copy3(n.pos, p);
            Copy3(n.dir, d);
            Copy3(n.up, u);
        }
        // The node's frame is rebuilt with unit rows, so whatever lengths its vectors have, the
        // scale comes from pm alone.
        FrameFromDirUp(d, u, f);
        MulMat(f, pm, m);
        MulVec(p, pm, t);
        Add3(t, pt, t);
        return;
    }
    for (int i = 0; i < 9; ++i) m[i] = pm[i];
    Copy3(pt, t);
}

// True when ParentFrame would hand back the parent's world transform unchanged. The node test has
// to stay the same as the one there.
bool COrvelModelInstance::FollowsParentFrame() const {
    if (!parent) return false;
    const CModelData* model = ModelOf(parent);
    return !(parentNode >= 0 && model && parentNode < static_cast<int>(model->nodes.size()));
}

// Scale goes into the matrix but not into pos, so an instance's own scale does not shift its
// origin, while the scale held in fm does. Under an unturned parent of scale 2, pos (1,0,0) lies 2
// units from the parent's origin.
void COrvelModelInstance::WorldIn(const float fm[9], const float ft[3], float m[9], float t[3]) const {
    float local[9];
    for (int i = 0; i < 9; ++i) local[i] = orient[i] * scale;
    MulMat(local, fm, m);
    MulVec(pos, fm, t);
    Add3(t, ft, t);
}

void COrvelModelInstance::ComputeWorld(float m[9], float t[3]) {
    float fm[9], ft[3];
    ParentFrame(fm, ft);
    WorldIn(fm, ft, m, t);
}

void COrvelModelInstance::GetWorldTransform(float m[9], float t[3]) { ComputeWorld(m, t); }

int COrvelModelInstance::GetPosition(float out[3]) {
    if (!out) return 0;
    if (!parent) {
        Copy3(pos, out);
        return 1;
    }
    // The place alone, as WorldIn works it out (its turn is not needed for it).
    float fm[9], ft[3];
    ParentFrame(fm, ft);
    MulVec(pos, fm, out);
    Add3(out, ft, out);
    return 1;
}

// Takes a world position; with a parent it is turned into the parent's frame. For an unturned
// parent at (10,0,0) with scale 2, the point (14,0,0) gives rel (4,0,0) and pos (2,0,0).
void COrvelModelInstance::SetPosition(const float p[3]) {
    if (!p) return;
    if (!parent) {
        Copy3(p, pos);
        system->MarkMoved(this);
        return;
    }
    float fm[9], ft[3], inv[9], rel[3];
    ParentFrame(fm, ft);
    // A frame that cannot be inverted, such as one flattened by a zero scale, leaves the old
    // position in place.
    if (!Inverse(fm, inv)) return;
    Sub3(p, ft, rel);
    MulVec(rel, inv, pos);
}

// The world turn without scale: orient does not hold the instance's own, and the rows of the
// parent frame are normalised before the product.
void COrvelModelInstance::GetOrientation(float out[9]) {
    if (!out) return;
    if (!parent) {
        for (int i = 0; i < 9; ++i) out[i] = orient[i];
        return;
    }
    float fm[9], ft[3];
    ParentFrame(fm, ft);
    NormalizeRows(fm);
    MulMat(orient, fm, out);
}

void COrvelModelInstance::SetOrientation(const float m[9]) {
    if (!m) return;
    if (!parent) {
        for (int i = 0; i < 9; ++i) orient[i] = m[i];
        system->MarkMoved(this);
        return;
    }
    float fm[9], ft[3], inv[9];
    ParentFrame(fm, ft);
    NormalizeRows(fm);
    if (!Inverse(fm, inv)) return;
    // Solves orient * fm = m, the reverse of GetOrientation. Normalising fm first keeps the
    // parent's scale from leaking into orient.
    MulMat(m, inv, orient);
}

// Sets both at once with a single PlaceNow for an instance without a parent. Otherwise the two
// setters do the work, and as they check for null themselves, a null argument leaves that half as
// it was while the other is still applied.
void COrvelModelInstance::SetPlacement(const float m[9], const float p[3]) {
    if (!m || !p || parent) {
        SetOrientation(m);
        SetPosition(p);
        return;
    }
    for (int i = 0; i < 9; ++i) orient[i] = m[i];
    Copy3(p, pos);
    system->PlaceNow(this);
}

void COrvelModelInstance::GetScale(float* out) {
    if (out) *out = scale;
}

// Zero and negative scales are accepted, which is why radii are multiplied by the absolute value.
void COrvelModelInstance::SetScale(float s) {
    if (!std::isfinite(s)) return;
    scale = s;
    system->MarkMoved(this);
}

void COrvelModelInstance::SetAlpha(float a) {
    if (!std::isfinite(a)) return;
    alpha = a < 0 ? 0 : (a > 1 ? 1 : a);
}

int COrvelModelInstance::GetBoundingRadius(float* out) {
    if (!out) return 0;
    *out = GetBoundingRadius();
    return 1;
}

// Uses the first source that exists: model, terrain level, then effect, or 0 with none. The
// instance's own scale counts but a parent's does not: radius 3 at scale -2 gives 6.
float COrvelModelInstance::GetBoundingRadius() {
    float r = 0.0f;
    if (const CModelData* model = ModelOf(this)) r = model->radius;
    else if (terrain && terrain->GetLevel()) r = terrain->GetLevel()->GetRadius();
    else if (resource && resource->GetEffect()) r = resource->GetEffect()->GetRadius();
    return r * std::fabs(scale);
}

float COrvelModelInstance::GetAge() const { return static_cast<float>(system->Now() - placedAt); }

// ---------------------------------------------------------------- properties

int COrvelModelInstance::GetProperty(const char* name, CTextFile* out) {
    if (!name) return 0;
    const std::string* value = nullptr;
    // Names and values alternate in one flat list, so the step is 2 and a last name without a
    // value is skipped. The first match wins, whatever its letter case.
    for (size_t i = 0; i + 1 < ownProperties.size(); i += 2)
        if (!StrICmp(ownProperties[i].c_str(), name)) { value = &ownProperties[i + 1]; break; }
    if (!value) {
        if (const CModelData* model = ModelOf(this)) value = model->FindProperty(name);
        else if (resource && resource->GetLevel()) value = resource->GetLevel()->FindProperty(name);
    }
    if (!value) return 0;
    if (out) {
        out->Free();
        // One byte more than the length, for the terminator; size leaves it out, so "abc" takes 4
        // bytes and reports 3. Free has already run, so a failed allocation returns 0 with the
        // caller's earlier text given up.
        char* text = static_cast<char*>(FastAlloc(value->size() + 1));
        if (!text) return 0;
        std::memcpy(text, value->c_str(), value->size() + 1);
        out->text = text;
        out->size = static_cast<int>(value->size());
    }
    return 1;
}

// ---------------------------------------------------------------- nodes

int COrvelModelInstance::GetNodePosition(const char* name, tagNodeRecord* out, int* index) {
    const CModelData* model = ModelOf(this);
    if (!model || !name) return 0;
    const int i = model->FindNode(name);
    if (i < 0) return 0;
    if (index) *index = i;
    if (out) {
        const tagNodeDef& n = model->nodes[i];
        float m[9], t[3], p[3], d[3], u[3];
        ComputeWorld(m, t);
        if (skeleton) {
            skeleton->PosePoint(n.bone, n.pos, p);
            skeleton->PoseVector(n.bone, n.dir, d);
            skeleton->PoseVector(n.bone, n.up, u);
        } else {
            Copy3(n.pos, p);
            Copy3(n.dir, d);
            Copy3(n.up, u);
        }
        out->index = i;
        MulVec(p, m, out->pos);
        Add3(out->pos, t, out->pos);
        MulVec(d, m, out->dir);
        // The world matrix carries scale, so the vectors must be brought back to unit length; one
        // that a zero scale has collapsed falls back to a fixed axis.
        if (!Normalize3(out->dir)) Set3(out->dir, 0, 0, 1);
        MulVec(u, m, out->up);
        if (!Normalize3(out->up)) Set3(out->up, 0, 1, 0);
        out->radius = n.radius * std::fabs(scale);
    }
    return 1;
}

int COrvelModelInstance::GetNodePosition(const char* name, float p[3], int* index) {
    tagNodeRecord r;
    if (!GetNodePosition(name, &r, index)) return 0;
    if (p) Copy3(r.pos, p);
    return 1;
}

int COrvelModelInstance::GetNodeCount() const {
    const CModelData* model = ModelOf(this);
    return model ? static_cast<int>(model->nodes.size()) : 0;
}

// The returned text belongs to the model data, so it must not be freed or kept beyond the model. A
// null result means a bad index or no model.
const char* COrvelModelInstance::GetNodeName(int i, float p[3], float* radius) {
    const CModelData* model = ModelOf(this);
    if (!model || i < 0 || i >= static_cast<int>(model->nodes.size())) return nullptr;
    const tagNodeDef& n = model->nodes[i];
    if (p) {
        // Names may repeat ("@exclude"): place this very node.
        float m[9], t[3], q[3];
        ComputeWorld(m, t);
        if (skeleton) skeleton->PosePoint(n.bone, n.pos, q);
        else Copy3(n.pos, q);
        MulVec(q, m, p);
        Add3(p, t, p);
    }
    if (radius) *radius = n.radius * std::fabs(scale);
    return n.name.c_str();
}

// ---------------------------------------------------------------- children

int COrvelModelInstance::AttachChild(const char* file, int node, int flags) {
    if (dead) return -1;
    const CModelData* model = ModelOf(this);
    // A node the model lacks does not fail the call: the child is attached to the parent's own
    // frame instead.
    if (node >= 0 && (!model || node >= static_cast<int>(model->nodes.size()))) node = -1;
    COrvelModelInstance* child = system->MakeChild(this, file, node, flags);
    if (!child) return -1;
    // Slots are never reused, so an index the game still holds cannot name a newer child.
    children.push_back(child);
    return static_cast<int>(children.size() - 1);
}

// Gives null for a slot whose instance the system no longer knows by its handle. The handle is
// read through the stored pointer, so a slot must be cleared before its instance's memory goes.
COrvelModelInstance* COrvelModelInstance::GetChild(int index) {
    if (index < 0 || index >= static_cast<int>(children.size())) return nullptr;
    COrvelModelInstance* c = children[index];
    if (!c || !system->GetInstance(c->handle)) return nullptr;
    return c;
}

// Destroys the child rather than setting it free in the world. The slot is not erased here, so the
// indices of later children stay put.
void COrvelModelInstance::DetachChild(int index) {
    if (index < 0 || index >= static_cast<int>(children.size())) return;
    COrvelModelInstance* c = children[index];
    if (c) system->DestroyInstance(c);
}

// The walk's place is kept in childWalk, one per instance, so two walks over the same parent at
// once would disturb each other. Empty slots are skipped.
COrvelModelInstance* COrvelModelInstance::GetFirstChild() {
    childWalk = 0;
    return GetNextChild();
}

COrvelModelInstance* COrvelModelInstance::GetNextChild() {
    while (childWalk < static_cast<int>(children.size())) {
        COrvelModelInstance* c = GetChild(childWalk++);
        if (c) return c;
    }
    return nullptr;
}

// The instance takes over the callback and deletes the one it replaces; null just removes it.
// Setting the same pointer again has to return early, or the callback in use would be deleted.
void COrvelModelInstance::SetCallback(CModelCallback* cb) {
    if (cb == callback) return;
    CModelCallback* old = callback;
    callback = cb;
    if (cb) cb->owner = this;
    // Deleted last, so the old callback's destructor already finds the new one installed.
    delete old;
}

// Made on first request and then kept until the destructor. The argument is ignored, so all
// indices share one animator.
COrvelAnimator* COrvelModelInstance::GetAnimator(int) {
    if (!animator) {
        animator = new COrvelAnimator;
        animator->instance = this;
    }
    return animator;
}

// ---------------------------------------------------------------- own animation

void COrvelModelInstance::SetAnimation(const char* name) {
    const CModelData* model = ModelOf(this);
    if (!model || !name || !model->timeline) return;
    const int r = model->FindRange(name);
    if (r < 0) return;
    // Asking again for the range already playing does not restart it, so the call may be repeated
    // each frame.
    if (r == animRange && animPlaying) return;
    animRange = r;
    animTime = static_cast<float>(model->ranges[r].first);
    animPlaying = 1;
    // Posed at once, so the skeleton shows the range's first frame without waiting for the next
    // advance.
    if (skeleton) skeleton->ApplyTimeline(animTime);
}

// Both ends are inclusive. Without a chosen range the whole timeline is given, so 100 frames
// answer 0 and 99; without a timeline both are 0.
void COrvelModelInstance::GetAnimationRange(int* first, int* last, int* third) {
    const CModelData* model = ModelOf(this);
    int f = 0, l = 0;
    if (model && model->timeline) {
        l = model->timeline->frames - 1;
        if (animRange >= 0 && animRange < static_cast<int>(model->ranges.size())) {
            f = model->ranges[animRange].first;
            l = model->ranges[animRange].last;
        }
    }
    if (first) *first = f;
    if (last) *last = l;
    if (third) *third = 0;
}

void COrvelModelInstance::SetAnimationSpeed(float speed) {
    if (!std::isfinite(speed)) return;
    animSpeed = speed;
}

// Limited to the whole timeline, not to the chosen range. Whether the animation is playing does
// not change.
void COrvelModelInstance::SetAnimationTime(float frame) {
    const CModelData* model = ModelOf(this);
    if (!model || !model->timeline || !std::isfinite(frame)) return;
    const float last = static_cast<float>(model->timeline->frames - 1);
    animTime = frame < 0 ? 0 : (frame > last ? last : frame);
    if (skeleton) skeleton->ApplyTimeline(animTime);
}

int COrvelModelInstance::GetAnimationFrameCount() {
    const CModelData* model = ModelOf(this);
    return (model && model->timeline) ? model->timeline->frames : 0;
}

// A speed of 0 counts as not playing, though animPlaying stays set and a later speed resumes it.
int COrvelModelInstance::IsAnimationPlaying() {
    const CModelData* model = ModelOf(this);
    return (model && model->timeline && animPlaying && animSpeed != 0.0f) ? 1 : 0;
}

void COrvelModelInstance::AdvanceAnimation(float dt) {
    const CModelData* model = ModelOf(this);
    if (!model || !model->timeline || !animPlaying || animSpeed == 0.0f || dt <= 0.0f) return;
    int first = 0, last = model->timeline->frames - 1;
    if (animRange >= 0 && animRange < static_cast<int>(model->ranges.size())) {
        first = model->ranges[animRange].first;
        last = model->ranges[animRange].last;
    }
    // Ranges loop while they play at a speed: the fish swims on.
    const float length = static_cast<float>(last - first + 1);
    // The step is in frames: a dt of 0.5 at rate 30 and speed 2 moves 30 frames. A negative speed
    // runs backwards.
    float t = animTime + dt * model->timeline->rate * animSpeed;
    if (length > 0) {
        while (t >= first + length) t -= length;
        while (t < first) t += length;
    }
    animTime = t > last ? static_cast<float>(last) : t;
    if (skeleton) skeleton->ApplyTimeline(animTime);
}

// ---------------------------------------------------------------- lines, sounds, lights, cameras

void COrvelModelInstance::SetTargetPoint(const float p[3]) { if (p) Copy3(p, targetPoint); }
void COrvelModelInstance::SetEndPoint(const float p[3]) {
    if (!p) return;
    Copy3(p, endPoint);
    hasEndPoint = 1;
}

void COrvelModelInstance::SetSoundFrequency(unsigned int hz) {
    if (kind != KIND_SOUND) return;
    // The capped value is kept even when no channel is playing; the code below merely passes it on
    // to a live one.
    frequency = hz > 200000 ? 200000 : hz;
    CSndfx* sndfx = system->GetBackend() ? system->GetBackend()->GetSndfx() : nullptr;
    if (!sndfx || channel < 0) return;
    tagPlaybackSettings ps;
    // The current settings are read first so that writing them back changes the frequency alone.
    if (!sndfx->GetPlaybackSettings(channel, &ps)) return;
    ps.frequency = frequency;
    sndfx->SetPlaybackSettings(channel, &ps);
}

void COrvelModelInstance::GetLightColour(float* r, float* g, float* b, float* intensity) {
    if (r) *r = lightColour[0];
    if (g) *g = lightColour[1];
    if (b) *b = lightColour[2];
    if (intensity) *intensity = lightColour[3];
}

int COrvelModelInstance::GetCameraCount() const {
    const CModelData* model = ModelOf(this);
    return model ? static_cast<int>(model->cameras.size()) : 0;
}

// The result points into this instance's own cameras list. Another call for the same index
// overwrites it, and a change in the model's camera count resizes the list and may move it.
const tagModelCamera* COrvelModelInstance::GetCamera(int index) {
    const CModelData* model = ModelOf(this);
    if (!model || model->cameras.empty() || index < 0) return nullptr;
    // Cameras count from 0; a model with a single camera answers it for 1 as well.
    if (index >= static_cast<int>(model->cameras.size())) {
        if (index == 1 && model->cameras.size() == 1) index = 0;
        else return nullptr;
    }
    if (cameras.size() != model->cameras.size()) cameras.resize(model->cameras.size());
    const tagCameraDef& c = model->cameras[index];
    tagModelCamera& out = cameras[index];
    // The last byte of name is not written here, so the end of a name that fills the field rests
    // on how resize initialised the entry.
    std::strncpy(out.name, c.name.c_str(), sizeof(out.name) - 1);
    float m[9], t[3], f[9];
    ComputeWorld(m, t);
    MulVec(c.pos, m, out.pos);
    Add3(out.pos, t, out.pos);
    FrameFromDirUp(c.dir, c.up, f);
    // Must follow the position, which needs the scale in m; the orientation must be free of it.
    NormalizeRows(m);
    MulMat(f, m, out.orient);
    out.fov = c.fov;
    return &out;
}
