/*
 * Manages which strings and bolt the crossbow shows in first and third person, and drives the
 * cocking animation that changes them. The attach methods first discard links to replaced models,
 * return early if the wanted look is already up, and otherwise detach the old parts and record the
 * new look. Code that removes parts must therefore reset the matching look, or the next attach
 * does nothing. During cocking the animation frame picks the look; otherwise ResetStrings restores
 * the loaded one.
 */
#include "items/Crossbow.h"
#include "agents/Hunter.h"
#include "data/ItemProfile.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "game/AttachmentSet.h"

// A missing model counts as -1, so a model that appears, disappears or is swapped in either view
// makes the looks stale.
int CCrossbow::LooksCurrent() const {
    View views[2];
    GetViews(views);
    for (const View& v : views)
        if ((v.bowModel ? v.bowModel->GetModelHandle() : -1) != lookModels[v.index]) return 0;
    return 1;
}

void CCrossbow::NoteModels() {
    View views[2];
    GetViews(views);
    for (const View& v : views) lookModels[v.index] = v.bowModel ? v.bowModel->GetModelHandle() : -1;
}

void CCrossbow::ForgetStaleLooks() {
    if (LooksCurrent()) return;
    // Children of a crossbow model that is gone went with it; the bolt in the first-person
    // hand stays on the hands and is taken off.
    DetachLink(owner ? owner->GetHandsInstance() : nullptr, &arrowLinks[0]);
    for (int i = 0; i < 2; ++i) topStringLinks[i] = bottomStringLinks[i] = singleStringLinks[i] = boltLinks[i] = -1;
    arrowLinks[1] = -1;
    stringLook = STRING_NONE;
    boltLook = BOLT_NONE;
    NoteModels();
}

void CCrossbow::Release() {
    DetachBolts();
    CBow::DetachStrings();
    // The base class knows nothing of this look, so it is reset by hand wherever the base detaches
    // the strings.
    stringLook = STRING_NONE;
    CBow::Release();
}

void CCrossbow::AttachFrontString() {
    ForgetStaleLooks();
    if (stringLook == STRING_FRONT) return;
    CBow::DetachStrings();
    View views[2];
    GetViews(views);
    for (const View& v : views)
        if (v.bowModel) singleStringLinks[v.index] = AttachString(v.bowModel, "@lineB01");
    stringLook = STRING_FRONT;
    NoteModels();
}

// Two strings, one from each side node; UpdateStrings aims both at the middle node. The front look
// instead has one string running straight between the side nodes.
void CCrossbow::AttachSideStrings() {
    ForgetStaleLooks();
    if (stringLook == STRING_SIDES) return;
    CBow::DetachStrings();
    View views[2];
    GetViews(views);
    for (const View& v : views) {
        if (!v.bowModel) continue;
        topStringLinks[v.index] = AttachString(v.bowModel, "@lineB01");
        bottomStringLinks[v.index] = AttachString(v.bowModel, "@lineB03");
    }
    stringLook = STRING_SIDES;
    NoteModels();
}

void CCrossbow::DetachBolts() {
    View views[2];
    GetViews(views);
    for (const View& v : views) {
        DetachLink(v.bowModel, &boltLinks[v.index]);
        // The bolt in the hand rides on the hands in first person, on the crossbow in third.
        DetachLink(v.index == 0 ? v.hunterModel : v.bowModel, &arrowLinks[v.index]);
    }
    boltLook = BOLT_NONE;
}

void CCrossbow::AttachBolt() {
    ForgetStaleLooks();
    if (boltLook == BOLT_ON_CROSSBOW) return;
    DetachBolts();
    View views[2];
    GetViews(views);
    for (const View& v : views)
        if (v.bowModel) boltLinks[v.index] = AttachAtNode(v.bowModel, "@lineB2", GetFileName(ITEM_FILE_MODEL_CLIP), 32);
    boltLook = BOLT_ON_CROSSBOW;
    NoteModels();
}

void CCrossbow::AttachBoltToHand() {
    ForgetStaleLooks();
    if (boltLook == BOLT_IN_HAND) return;
    DetachBolts();
    View views[2];
    GetViews(views);
    // The first-person bolt hangs on the hands, yet it is attached only while a crossbow model
    // exists.
    if (views[0].bowModel) arrowLinks[0] = AttachAtNode(views[0].hunterModel, "clip", GetFileName(ITEM_FILE_ARROW), 32);
    if (views[1].bowModel)
        arrowLinks[1] = AttachAtNode(views[1].bowModel, "@lineB2", GetFileName(ITEM_FILE_MODEL_CLIP), 32);
    boltLook = BOLT_IN_HAND;
    NoteModels();
}

void CCrossbow::ResetStrings() {
    // While a cocking runs its frame sets the look later in this frame.
    if (reloadTimer != 0.0f && fpAnims[ITEM_ANIM_RELOAD] && owner && owner->GetHandsSkeleton() &&
        owner->GetHandsInstance() && GetFirstPersonModel())
        return;
    AttachBolt();
    AttachSideStrings();
}

void CCrossbow::UpdateStrings() {
    View views[2];
    GetViews(views);
    // Points a string at the current position of a node. A link whose child is gone is cleared,
    // and a node that isn't found leaves the previous target.
    auto follow = [](COrvelModelInstance* model, int* link, const char* node) {
        if (*link < 0) return;
        COrvelModelInstance* string = model ? model->GetChild(*link) : nullptr;
        if (!string) {
            *link = -1;
            return;
        }
        string->SetTargetMode(1);
        tagNodeRecord record;
        if (model->GetNodePosition(node, &record)) string->SetTargetPoint(record.pos);
    };
    for (const View& v : views) {
        follow(v.bowModel, &topStringLinks[v.index], "@lineB2");
        follow(v.bowModel, &bottomStringLinks[v.index], "@lineB2");
        follow(v.bowModel, &singleStringLinks[v.index], "@lineB03");
    }
}

int CCrossbow::Update() {
    if (IsLowered()) {
        DetachBolts();
        CBow::DetachStrings();
        stringLook = STRING_NONE;
    }
    return CBow::Update();
}

void CCrossbow::AnimateReload() {
    if (!owner || !profile) return;
    const float dt = frameTime;
    const float total = GetReloadTime();
    if (reloadTimer != 0.0f) {
        if (!cocking) {
            cocking = 1;
            // Starting below frame 0 lets the first posed frame count as progress from before the
            // animation.
            reloadFrame = -1.0f;
        }
        reloadTimer -= dt;
        // Moves the draw's start along with the reload, so no draw time builds up while cocking.
        drawStartTime = time;
        reloading = 1;
        if (reloadTimer <= 0.0f) {
            reloadTimer = 0.0f;
            reloading = 0;
            renockProgress = 0.0f;
            cocking = 0;
            if (!owner->IsMoving()) aimWanted = 1;
        }
    }
    COrvelResource* reload = fpAnims[ITEM_ANIM_RELOAD];
    COrvelModelInstance* fp = GetFirstPersonModel();
    if (reloadTimer != 0.0f && reload && total > 0.0f) {
        // With a total of 4 seconds and 3 left, t is 0.25; if the last frame is 120, f is 30.
        const float t = (total - reloadTimer) / total;
        const float f = t * LastFrameOf(reload);
        PoseHands(ITEM_ANIM_RELOAD, t, "RELOAD");
        if (owner->GetHandsInstance() && fp) {
            const float first = profile->Get(ITEM_SHOOT_FIRST_FRAME), last = profile->Get(ITEM_SHOOT_LAST_FRAME);
            // Maps the cocking frames to the crossbow's own animation: with first 20 and last 40,
            // frame 30 gives 0.5. Equal limits never reach the division, since one of the two
            // tests before it catches every frame.
            const float q = f <= first ? 0.0f : f >= last ? 1.0f : (f - first) / (last - first);
            fp->SetAnimationTime(static_cast<float>(fp->GetAnimationFrameCount() - 1) * q);
            // The look follows the frame: front string without a bolt up to 43, side strings
            // without a bolt before 63, bolt in hand before 98, then bolt on the crossbow.
            if (f <= 43.0f) {
                AttachFrontString();
                DetachBolts();
            } else if (f < 63.0f) {
                AttachSideStrings();
                DetachBolts();
            } else if (f < 98.0f) {
                AttachBoltToHand();
            } else {
                AttachBolt();
            }
            if (Crossed(reloadFrame, first, f)) PlaySound(ITEM_FILE_SOUND_CLIP_IN);
        }
        // Stored after the sound test, which needs the previous frame to tell whether the first
        // shooting frame was passed.
        reloadFrame = f;
    } else if (fp) {
        fp->SetAnimationTime(1.0f);
    }
}
