/*
 * Keeps objects and skeleton marks attached to an owner's model. AttachObject converts an object's
 * scene placement into an offset and rotation within the frame of a bone or of the owner, and
 * Update turns these back into a scene placement with that frame as it now stands. NodeFrame
 * supplies the frame for both, so a change to its conventions affects attaching and following
 * alike. Objects and marks have separate lists under the same capacity, and the oldest entry
 * leaves first.
 */
#include "game/AttachmentSet.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelWorld.h"
#include "engine/VectorMath.h"
#include "engine/Systems.h"
#include "game/MathHelpers.h"

namespace {
// For a pure rotation this is the inverse; with scale in the matrix it would not be.
void Transpose(const float m[9], float out[9]) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[c * 3 + r] = m[r * 3 + c];
}
}  // namespace

CAttachmentSet::CAttachmentSet(int setCapacity) : capacity(setCapacity < 0 ? 0 : setCapacity) {}

CAttachmentSet::~CAttachmentSet() { ReleaseAll(); }

// Falls back in steps: without an owner the frame is the identity at the origin, and with a
// negative node, no skeleton or no such bone it is the owner's own.
void CAttachmentSet::NodeFrame(int node, float position[3], float orientation[9]) const {
    VectorClear(position);
    MatrixIdentity(orientation);
    if (!owner) return;
    owner->GetPosition(position);
    owner->GetOrientation(orientation);
    if (node < 0) return;
    auto* skeleton = static_cast<COrvelSkeleton*>(owner->GetComponent(0));
    if (!skeleton || owner->GetKind() != KIND_MODEL) return;
    const float* bonePosition = skeleton->GetBonePosition(node);
    const float* boneMatrix = skeleton->GetBoneMatrix(node);
    if (!bonePosition || !boneMatrix) return;
    float scale = 1.0f;
    owner->GetScale(&scale);
    // Points are row vectors: the bone's model-space frame goes through the owner's.
    float b[3];
    VectorCopy(b, bonePosition);
    VectorMulMatrix(b, orientation);
    // Scale affects the position only, leaving the orientation a rotation. An unrotated owner at
    // (10,0,0) with scale 2 and a bone at (0,1,0) gives (10,2,0).
    for (int i = 0; i < 3; ++i) position[i] += b[i] * scale;
    float m[9];
    MatrixMul(boneMatrix, orientation, m);
    MatrixCopy(orientation, m);
}

// The set takes over the handle and releases it later; with capacity 0 that happens at once.
void CAttachmentSet::AttachObject(int handle, int node) {
    if (!g_pRender) return;
    if (capacity == 0) {
        g_pRender->ReleaseModel(handle);
        return;
    }
    COrvelModelInstance* object = g_pRender->GetModelInstance(handle);
    if (!object) return;
    float framePosition[3], frameOrientation[9];
    NodeFrame(node, framePosition, frameOrientation);
    float p[3], r[9], inverse[9];
    object->GetPosition(p);
    object->GetOrientation(r);
    Transpose(frameOrientation, inverse);
    CAttachmentEntry entry;
    entry.handle = handle;
    entry.node = node;
    // Update runs these steps backwards. An object at (10,3,0) in an unrotated frame at (10,2,0)
    // gets offset (0,1,0); when the frame moves to (12,2,0) the object goes to (12,3,0).
    for (int i = 0; i < 3; ++i) entry.offset[i] = p[i] - framePosition[i];
    VectorMulMatrix(entry.offset, inverse);
    MatrixMul(r, inverse, entry.rotation);
    attachments.push_back(entry);
    // At capacity the oldest goes: a set keeps capacity - 1 objects (19 of 20). Meant so.
    if (static_cast<int>(attachments.size()) >= capacity) {
        // The handle is copied because erase destroys the entry, and the entry goes before the
        // release in case that comes back into this set.
        const int oldest = attachments.front().handle;
        attachments.erase(attachments.begin());
        g_pRender->ReleaseModel(oldest);
    }
}

void CAttachmentSet::AddMark(int mark) {
    auto* skeleton = owner ? static_cast<COrvelSkeleton*>(owner->GetComponent(0)) : nullptr;
    if (owner && owner->GetKind() != KIND_MODEL) skeleton = nullptr;
    if (capacity == 0) {
        if (skeleton) skeleton->RemoveMark(mark);
        return;
    }
    marks.push_back(mark);
    // As for the objects: capacity - 1 marks stay. Meant so.
    if (static_cast<int>(marks.size()) >= capacity) {
        const int oldest = marks.front();
        marks.erase(marks.begin());
        if (skeleton) skeleton->RemoveMark(oldest);
    }
}

void CAttachmentSet::ReleaseAll() {
    // Taken out first: a release may come back into this set from the engine.
    std::vector<CAttachmentEntry> gone;
    gone.swap(attachments);
    if (!g_pRender) return;
    for (const CAttachmentEntry& entry : gone) g_pRender->ReleaseModel(entry.handle);
}

int CAttachmentSet::Update() {
    // Most sets hold nothing: the owner's frame (through its posed parents) is not needed then.
    if (!owner || !g_pRender || attachments.empty()) return 1;
    const float alpha = owner->GetAlpha();
    const int visible = owner->IsVisible();
    float ownerPosition[3], ownerOrientation[9];
    NodeFrame(-1, ownerPosition, ownerOrientation);
    // The index advances only past entries that stay, since erase moves the following one into
    // place i.
    for (size_t i = 0; i < attachments.size();) {
        const CAttachmentEntry& entry = attachments[i];
        COrvelModelInstance* object = g_pRender->GetModelInstance(entry.handle);
        if (!object) {
            // Released elsewhere: forget it.
            attachments.erase(attachments.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        float framePosition[3], frameOrientation[9];
        // Bone frames are worked out only for a visible owner; otherwise the stored offset is
        // applied to the owner's own frame.
        if (visible && entry.node >= 0) {
            NodeFrame(entry.node, framePosition, frameOrientation);
        } else {
            VectorCopy(framePosition, ownerPosition);
            MatrixCopy(frameOrientation, ownerOrientation);
        }
        float p[3], r[9];
        VectorCopy(p, entry.offset);
        VectorMulMatrix(p, frameOrientation);
        VectorAdd(p, framePosition);
        // The stored rotation goes first, then the frame, which cancels the inverse used in
        // AttachObject.
        MatrixMul(entry.rotation, frameOrientation, r);
        object->SetPosition(p);
        object->SetOrientation(r);
        object->SetAlpha(alpha);
        ++i;
    }
    return 1;
}

int CAttachmentSet::update(float) { return Update(); }

// Takes ownership of callback on every path: it goes to the new child, or is deleted when there is
// no instance or no child. The caller must not use it after a failure.
int AttachChildModel(COrvelModelInstance* instance, const char* file, int a, int b, CModelCallback* callback) {
    if (!instance) {
        delete callback;
        return -1;
    }
    const int index = instance->AttachChild(file, a, b);
    if (callback) {
        COrvelModelInstance* child = index >= 0 ? instance->GetChild(index) : nullptr;
        if (child) child->SetCallback(callback);
        else delete callback;
    }
    return index;
}
