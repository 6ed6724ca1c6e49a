#pragma once
#include <vector>
#include "engine/ModelCallback.h"

class COrvelModelInstance;

// The game's callbacks on engine model instances. A caller that finds a callback on an
// instance asks GetKind before treating it as one of these.
class CModelCallbackBase : public CModelCallback {
public:
    virtual int GetKind() const { return 0; }
};

// One object kept on a node (bone) of the owner: offset and rotation in the node's frame.
struct CAttachmentEntry {
    int handle = -1;   // engine model handle of the attached object
    int node = -1;     // bone of the owner's skeleton, -1 for the model's own frame
    float offset[3] = {0, 0, 0};
    float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// Objects stuck to a model (arrows, bolts, carried items) re-placed on every update of the
// owner, and a bounded list of hurt marks projected onto its skeleton. Owned by the
// instance it is given to, which deletes it; deleting it releases the attached objects.
class CAttachmentSet : public CModelCallbackBase {
public:
    static constexpr int KIND = 2;

    explicit CAttachmentSet(int capacity);
    ~CAttachmentSet() override;

    void AttachObject(int handle, int node);   // an object already placed in the world
    void AddMark(int mark);                    // a mark id of the owner's skeleton
    void ReleaseAll();                         // releases the objects; the marks stay on the skeleton
    int Update();                              // re-places every object; 1
    int update(float frameTime) override;      // the engine's call: Update
    int GetKind() const override { return KIND; }

    int GetCapacity() const { return capacity; }
    const std::vector<CAttachmentEntry>& GetAttachments() const { return attachments; }
    const std::vector<int>& GetMarks() const { return marks; }

private:
    // The owner's frame, refined by a bone of its skeleton when node >= 0.
    void NodeFrame(int node, float position[3], float orientation[9]) const;

    std::vector<CAttachmentEntry> attachments;   // oldest first
    std::vector<int> marks;                      // oldest first
    int capacity;
};

// Loads file as a child of instance (a and b go to the engine unchanged) and gives it the
// callback, which the child then owns. The callback is deleted whenever it cannot be given.
// Answers the child index, negative on failure.
int AttachChildModel(COrvelModelInstance* instance, const char* file, int a, int b, CModelCallback* callback);

// 1 when the callback is an attachment set.
inline bool IsAttachmentSet(CModelCallback* callback) {
    auto* base = dynamic_cast<CModelCallbackBase*>(callback);
    return base && base->GetKind() == CAttachmentSet::KIND;
}
