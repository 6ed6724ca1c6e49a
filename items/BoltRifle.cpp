/*
 * Adds the bolt's movement and the used case to the shared weapon's reload and shot. Both
 * animations compare the previous frame with the current one, so sounds and the ejection depend on
 * the frame passed since the last call. The case is a child model with a link per view, valid only
 * on the weapon model it was attached to, which is why each link is kept with that model's handle.
 */
#include "items/BoltRifle.h"
#include "agents/Hunter.h"
#include "data/ItemProfile.h"
#include "engine/OrvelModelInstance.h"

// The cases go first, while the links to the weapon models still exist; the base release comes
// last.
void CBoltRifle::Release() {
    DetachLink(GetFirstPersonModel(), &fpCaseLink);
    DetachLink(GetThirdPersonModel(), &tpCaseLink);
    fpCaseModel = tpCaseModel = -1;
    CWeapon::Release();
}

// The link is forgotten rather than detached: it is an index into the old model's children and
// would mean something else on a new one.
void CBoltRifle::CheckCaseLink(COrvelModelInstance* model, int* link, int* modelHandle) {
    if (*link >= 0 && (!model || model->GetModelHandle() != *modelHandle)) *link = -1;
    if (*link < 0) *modelHandle = -1;
}

void CBoltRifle::AnimateReload() {
    if (reloadTimer == 0.0f || !fpAnims[ITEM_ANIM_RELOAD] || !profile || !owner) return;
    // The base call moves reloadFrame on, so the old value has to be taken before it; p to f is
    // the stretch played in this call.
    const float p = reloadFrame;
    CWeapon::AnimateReload();
    const float f = reloadFrame;
    if (!RunCartridgeLoop(p, f)) return;
    PoseAction(GetFirstPersonModel(), f, profile->Get(ITEM_RELOAD_OPEN_START_FRAME), profile->Get(ITEM_RELOAD_OPEN_END_FRAME),
               profile->Get(ITEM_RELOAD_CLOSE_START_FRAME), profile->Get(ITEM_RELOAD_CLOSE_END_FRAME), "open", "close");
    if (Crossed(p, profile->Get(ITEM_RELOAD_OPEN_START_FRAME), f)) PlaySound(ITEM_FILE_SOUND_CLIP_OUT);
    else if (Crossed(p, profile->Get(ITEM_RELOAD_CLOSE_START_FRAME), f)) PlaySound(ITEM_FILE_SOUND_CLIP_IN);
}

void CBoltRifle::AnimateShoot() {
    float g = 0.0f;
    if (!ShotFrame(&ownLastShootFrame, &g)) return;
    const float q = ownLastShootFrame;
    const float openStart = profile->Get(ITEM_SHOOT_OPEN_START_FRAME), openEnd = profile->Get(ITEM_SHOOT_OPEN_END_FRAME);
    const float closeStart = profile->Get(ITEM_SHOOT_CLOSE_START_FRAME);
    PoseAction(GetModelByCamera(), g, openStart, openEnd, closeStart, profile->Get(ITEM_SHOOT_CLOSE_END_FRAME), "open",
               "close");
    COrvelModelInstance* fp = GetFirstPersonModel();
    COrvelModelInstance* tp = GetThirdPersonModel();
    CheckCaseLink(fp, &fpCaseLink, &fpCaseModel);
    CheckCaseLink(tp, &tpCaseLink, &tpCaseModel);
    const char* caseFile = GetFileName(ITEM_FILE_MODEL_USED_BULLET);
    const float eject = profile->Get(ITEM_SHELL_EJECT_FRAME);
    // The case sits in the action from the shot until it is thrown out.
    const int beforeEject = g < openEnd && !(q >= eject);
    // With ejection at frame 20 and the bolt open at 25, a step from 18 to 22 still attaches the
    // case and throws it out further down in the same call. In the next call q is 22, which keeps
    // it from coming back.
    if (IsFirstPerson() && fpCaseLink < 0 && beforeEject && fp) {
        fpCaseLink = AttachAtNode(fp, "@bullet", caseFile, 0);
        if (fpCaseLink >= 0) fpCaseModel = fp->GetModelHandle();
    }
    if (tpCaseLink < 0 && beforeEject && tp) {
        tpCaseLink = AttachAtNode(tp, "@bullet", caseFile, 32);
        if (tpCaseLink >= 0) tpCaseModel = tp->GetModelHandle();
    }
    if (Crossed(q, eject, g)) {
        if (IsFirstPerson()) DetachLink(fp, &fpCaseLink);
        DetachLink(tp, &tpCaseLink);
        casingPending = 1;
    }
    if (Crossed(q, openStart, g)) PlaySound(ITEM_FILE_SOUND_CLIP_OUT);
    else if (Crossed(q, closeStart, g)) PlaySound(ITEM_FILE_SOUND_CLIP_IN);
    ownLastShootFrame = g;
}
