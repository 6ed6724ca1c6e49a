/*
 * Lets a hunter carry a stand, set it up, sit in it and take it back. Use either runs SetUp, which
 * picks a spot, has CheckPlacement judge it and loads the model through CreateModel, or releases
 * the model again; a non-null modelInstance is what marks the stand as set up. While the hunter is
 * seated, UpdateControl turns input into lookPitch and lookYaw, and UpdateWorld places his view,
 * body and bones from them. SetNetState rebuilds the stand from a received block, without the
 * placement check, and seats or unseats the owner to match.
 */
#include "items/Tripod.h"
#include <cmath>
#include "agents/Hunter.h"
#include "agents/PathPlanner.h"
#include "data/ItemProfile.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/Memory.h"
#include "engine/Numbers.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelTerrain.h"
#include "engine/OrvelWorld.h"
#include "game/AttachmentSet.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "game/MediaHelpers.h"
#include "game/PhysicsBody.h"
#include "items/HolderState.h"
#include "items/ItemAnims.h"
#include "items/StateBytes.h"
#include "items/Weapon.h"

namespace {
float g_standPosition[3];   // what GetPlacedPosition answers; the next call overwrites it

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// These bones share the turn towards the view while the weapon is up; the head gets its own turn
// afterwards.
const char* const SEATED_BONES[] = {"Spine1", "Spine2", "Spine3", "Neck", "Head"};
}  // namespace

int CTripod::Init(CItemProfile* itemProfile, int index) {
    if (!CItem::Init(itemProfile, index) || !profile) return 0;
    COrvelSkeleton* skeleton = owner ? owner->GetSkeleton() : nullptr;
    // Having nothing to animate is no failure: the maps stay null and UpdateWorld skips the sit
    // pose.
    if (!skeleton || !g_pRender) return 1;
    return BindItemAnims(profile, skeleton, bodyAnims, bodyMaps);
}

void CTripod::ReleaseModel() {
    if (modelInstance && g_pRender) g_pRender->ReleaseModel(modelInstance->GetModelHandle());
    // Cleared even without a renderer, since Use, IsPlaced and GetNetState read this pointer as
    // "set up".
    modelInstance = nullptr;
}

void CTripod::Release() {
    FreeItemAnims(owner ? owner->GetSkeleton() : nullptr, bodyAnims, bodyMaps);
    // The owner cannot stay seated in a stand that is gone.
    if (owner && owner->GetHolder() == this) owner->SetHolder(nullptr);
    ReleaseModel();
}

int CTripod::Update() {
    // The use timer does not run down while the item is lowered.
    if (IsLowered()) return 1;
    UpdateRaise();
    useTimer -= frameTime;
    // The timer has to land on exactly zero, because Use compares it with 0.0f.
    if (useTimer < 0.0f) useTimer = 0.0f;
    return 1;
}

int CTripod::IsActive() { return owner && owner->GetHolder() == this ? 1 : 0; }

int CTripod::Use(int held) {
    if (!owner || !profile) return 0;
    // The local hunter needs a fresh key press, a raised item and a spent timer. A remote hunter's
    // use skips these tests and the distance test below.
    if (!owner->IsRemote() && (held || !IsRaised() || useTimer != 0.0f)) return 0;
    // The wait starts before the outcome is known, so a refused attempt costs it too.
    useTimer = profile->Get(ITEM_USE_LATENCY);
    if (!modelInstance) return SetUp();
    if (owner->GetHolder() == this) return 0;
    CPhysicsBody* body = owner->GetBody();
    if (!owner->IsRemote()) {
        // The limit below is 120 units squared. Without a body the huge distance makes the test
        // fail and the stand stays.
        const float d = body ? VectorDistanceSq(body->GetPosition(), position) : 1e30f;
        if (!modelInstance->IsVisible() || d > 14400.0f) {
            owner->ShowMessage(RetrieveMessage());
            return 0;
        }
    }
    // The finish sound is played at a point in the world, not attached to the model, because the
    // model is released right after.
    float at[3];
    if (const char* finish = GetFileName(ITEM_FILE_SOUND_FINISH); finish && modelInstance->GetPosition(at))
        Play3DSound(finish, at, 1.0f);
    ReleaseModel();
    return 1;
}

int CTripod::SetUp() {
    CPhysicsBody* body = owner->GetBody();
    if (!body || !g_pGame) return 0;
    VectorCopy(position, body->GetPosition());
    float o[9];
    // Row 6 to 8 of this matrix is the hunter's forward direction, level because the pitch is
    // zero.
    DegreesToUVN(0.0f, -body->GetYaw(), 0.0f, o);
    for (int i = 0; i < 3; ++i) position[i] += 20.0f * o[6 + i];
    position[1] = g_pGame->GetTerrainHeight(position[0], position[2], 0);
    // The stand faces back at the hunter: a yaw of 30 gives a heading of 210.
    heading = body->GetYaw() + 180.0f;
    // A remote hunter's spot is taken as it is, so no message is shown for him.
    if (!owner->IsRemote() && !CheckPlacement(0)) return 0;
    return CreateModel(1);
}

int CTripod::CreateModel(int withExtras) {
    const char* file = GetFileName(ITEM_FILE_MODEL);
    if (!file || !g_pRender) return 0;
    tagModelDesc desc;
    desc.file = file;
    VectorCopy(desc.pos, position);
    DegreesToUVN(0.0f, -heading, 0.0f, desc.orient);
    const int handle = g_pRender->LoadModel(&desc);
    if (handle < 0) return 0;
    modelInstance = g_pRender->GetModelInstance(handle);
    // The load succeeded but gave no instance, so the handle must be given back here; ReleaseModel
    // could not find it through a null pointer.
    if (!modelInstance) {
        g_pRender->ReleaseModel(handle);
        return 0;
    }
    if (withExtras) modelInstance->SetCallback(new CAttachmentSet(20));
    // A model without a seat node seats the hunter at its origin.
    if (!modelInstance->GetNodePosition("hunter", seatPoint, nullptr)) VectorCopy(seatPoint, position);
    // A new model starts with the view straight along the heading.
    lookPitch = lookYaw = 0.0f;
    if (withExtras)
        if (const char* start = GetFileName(ITEM_FILE_SOUND_START)) modelInstance->AttachChild(start, -1, 0);
    return 1;
}

// Works on the position field and stops at the first failed test. With skipTerrainTests the slope,
// water and obstacle tests are left out, but a terrain must still exist and the spacing test still
// runs.
int CTripod::CheckPlacement(int skipTerrainTests) {
    COrvelTerrain* terrain = g_pGame ? g_pGame->GetTerrain() : nullptr;
    if (!terrain) {
        if (g_pLog) g_pLog->Error("No level interface on tripod use");
        return 0;
    }
    if (!skipTerrainTests) {
        const unsigned char* slopes = terrain->GetSlopeMap();
        if (!slopes) {
            if (g_pLog) g_pLog->Error("No terrain slope data to check valid position on tripod use");
            return 0;
        }
        const int cellsX = g_pGame->GetMapCellsX(), cellsZ = g_pGame->GetMapCellsZ();
        const float size = g_pGame->GetCellSize();
        // The grid is centred on the world origin, hence the half map width: with 256 cells of
        // size 20, x = 0 falls in cell (0 + 2560) / 20 = 128. A cell size of zero gives -1, which
        // the range test refuses before the slope map is read.
        const int c = size > 0.0f ? FloatToInt((position[0] + static_cast<float>(cellsX) * size * 0.5f) / size) : -1;
        const int r = size > 0.0f ? FloatToInt((position[2] + static_cast<float>(cellsZ) * size * 0.5f) / size) : -1;
        // A spot off the terrain grid has no slope to read: it is no place for a stand.
        if (c < 0 || c >= cellsX || r < 0 || r >= cellsZ || slopes[r * cellsX + c] > 64) {
            owner->ShowMessage("The slope is too steep to set that up here");
            return 0;
        }
        // This writes the field, so the water and obstacle tests see the spot at terrain height,
        // and the model is later loaded there.
        position[1] = terrain->GetHeight(position[0], position[2], 0);
        if (g_pGame->IsOnWater(position, 0.0f)) {
            owner->ShowMessage("You cannot place that in the water");
            return 0;
        }
        CPathPlanner* planner = g_pGame->GetPathPlanner();
        if (planner && planner->HasObstacleNear(position, 7.0f)) {
            owner->ShowMessage("Try somewhere else, there's already something there");
            return 0;
        }
    }
    // The agent map in its order; the game's shared agent cursor may be in use by the caller.
    for (auto& entry : *g_pGame->GetAgentMap()) {
        CAgent* agent = entry.second;
        if (!agent || agent->GetType(1) != AGENT_HUNTER) continue;
        auto* hunter = static_cast<CHunter*>(agent);
        for (int i = 0; i < hunter->GetItemCount(); ++i) {
            CItem* item = hunter->GetItem(i);
            // Null means the item is not set up, which also keeps the stand being placed from
            // blocking itself. The answer may lie in a shared buffer, so it is used before the
            // next item is asked.
            const float* placed = item ? item->GetPlacedPosition() : nullptr;
            if (!placed) continue;
            // Height is ignored: a stand up in a tree blocks the ground within 20 units of it, 400
            // being that distance squared.
            const float dx = placed[0] - position[0], dz = placed[2] - position[2];
            if (dx * dx + dz * dz < 400.0f) {
                owner->ShowMessage("Try somewhere else, there's already something there");
                return 0;
            }
        }
    }
    return 1;
}

int CTripod::UpdateWorld() {
    if (!owner) return 1;
    const bool seated = owner->GetHolder() == this;
    // While the owner looks out of his own eyes from the seat, the stand's shadow flag is off; it
    // comes back on when he leaves or changes camera.
    if (shadowControl == 1 && modelInstance && modelInstance->GetKind() == KIND_MODEL)
        if (auto* own = static_cast<COrvelSkeleton*>(modelInstance->GetComponent(0)))
            own->SetShadowFlag(seated && owner->IsFirstPersonCamera() ? 0 : 1);
    CPhysicsBody* body = owner->GetBody();
    if (!seated || !body || !modelInstance) return 1;
    if (owner->IsRemote()) {
        // For a remote hunter the look angles are recovered from his body: a body yaw of 130 on a
        // stand heading 90 gives a lookYaw of 40.
        float yaw = body->GetYaw();
        AngleDiff(&yaw, heading, 1);
        lookYaw = Clamp(yaw - heading, -120.0f, 120.0f);
        lookPitch = body->GetPitch();
    }
    float m[9];
    modelInstance->GetOrientation(m);
    float eye[3];
    // The eye sits 10 units from the seat along the model's own up axis, so it follows a tilted
    // model.
    for (int i = 0; i < 3; ++i) eye[i] = seatPoint[i] + 10.0f * m[3 + i];
    body->SetSeatOffset(eye);
    float view[9];
    DegreesToUVN(lookPitch, -body->GetYaw(), 0.0f, view);
    body->SetSeatOrientation(view);

    COrvelSkeleton* skeleton = owner->GetSkeleton();
    if (!skeleton) return 1;
    if (COrvelModelInstance* model = owner->GetModelInstance()) {
        model->SetPosition(seatPoint);
        model->SetOrientation(m);
    }
    // Both frames and the fraction are zero, which holds the sit pose still. The bone turns below
    // are set after it.
    if (bodyMaps[ITEM_ANIM_SIT] &&
        !skeleton->PlayAnimation(bodyMaps[ITEM_ANIM_SIT], bodyAnims[ITEM_ANIM_SIT], 0.0f, 0.0f, 0.0f, 1.0f) && g_pLog)
        g_pLog->Error("APPLYING ANIMATION BONES ERROR! (ITEM = %s, ACTION = SIT)", profile ? profile->name.c_str() : "");
    // The search stops at the first weapon and its result is kept for later frames. The type test
    // is what makes the cast to CWeapon below valid.
    if (!carriedWeapon)
        for (int i = 0; i < owner->GetItemCount(); ++i)
            if (CItem* item = owner->GetItem(i); item && item->GetType(1) == ITEM_WEAPON) {
                carriedWeapon = item;
                break;
            }
    // w runs the blend between resting (0) and aiming (1); without a weapon it is 0 and the head
    // alone follows the view.
    const float w = carriedWeapon ? carriedWeapon->GetRaiseProgress() * owner->GetTransitionBlend() : 0.0f;
    auto boneIndex = [&](const char* name) {
        const int bone = skeleton->FindBone(name);
        if (bone < 0 && g_pLog) {
            COrvelModelInstance* model = owner->GetModelInstance();
            g_pLog->Error("BONE NOT FOUND! (AGENT = %s, FILENAME = %s, BONE = %s)", owner->GetTypeName(),
                          model ? model->GetFileName() : "", name);
        }
        return bone;
    };
    float turn[9];
    if (w != 0.0f) {
        static_cast<CWeapon*>(carriedWeapon)->AnimateThirdPerson(w);
        // With w at 1 and a lookYaw of 100, each listed bone turns 10 degrees, spreading the turn
        // over the upper body.
        DegreesToUVN(w * lookPitch * 0.09f, -(lookYaw * 0.1f) * w, 0.0f, turn);
        for (const char* name : SEATED_BONES) {
            const int bone = boneIndex(name);
            if (bone >= 0) skeleton->SetBoneRotation(bone, turn);
        }
    }
    const float v = 1.0f - w;
    // The head takes up what the spine does not do: a lookYaw of 100 turns it 45 degrees at w = 0
    // and 10 at w = 1. It has to come after the loop, which sets the head as well.
    DegreesToUVN(lookPitch * (0.09f + 0.16f * v), -lookYaw * (0.1f + 0.35f * v), 0.0f, turn);
    if (const int head = boneIndex("Head"); head >= 0) skeleton->SetBoneRotation(head, turn);
    return 1;
}

void CTripod::UpdateControl() {
    if (!owner || !owner->GetBody()) return;
    CPhysicsBody* body = owner->GetBody();
    owner->UpdateFatigue();
    owner->UpdateLook();
    lookPitch = Clamp(lookPitch + body->GetControl(PHYS_LOOK) * 0.25f, -90.0f, 45.0f);
    body->SetPitch(lookPitch);
    lookYaw = Clamp(lookYaw - body->GetControl(PHYS_TURN) * 0.25f, -120.0f, 120.0f);
    // fmod keeps the sign, so a negative sum needs the extra turn: heading 10 with lookYaw -30
    // gives -20, then 340.
    float yaw = std::fmod(heading + lookYaw, 360.0f);
    if (yaw < 0.0f) yaw += 360.0f;
    body->SetYaw(yaw);
}

void CTripod::GetPhysicsSettings(CPhysicsState* state) {
    if (state) state->frozen = 1;
}

float* CTripod::GetPlacedPosition() {
    if (!modelInstance || !modelInstance->GetPosition(g_standPosition)) return nullptr;
    return g_standPosition;
}

void* CTripod::GetNetState(unsigned* size) {
    // The size is zeroed first, so a caller that gets null for a stand not set up also reads a
    // length of 0.
    if (size) *size = 0;
    if (!modelInstance || !size) return nullptr;
    return MakeHolderState(position, heading, owner && owner->GetHolder() == this ? 1 : 0, size);
}

void CTripod::SeatOwner() {
    CPhysicsBody* body = owner ? owner->GetBody() : nullptr;
    if (!body) return;
    owner->SetHolder(this);
    // The walking record must be saved before SetState replaces it, as RestoreState brings it back
    // on leaving. The new record starts as a copy, so fields that ApplyPhysicsSettings does not
    // write keep their values.
    body->SaveState();
    CPhysicsState state;
    body->CopyState(&state);
    ApplyPhysicsSettings(&state);
    body->SetState(state);
    body->ClearVelocity();
    body->ClearControls();
    body->SetPosition(seatPoint);
    body->SetYaw(GetHeading());
    OnEnter();
}

int CTripod::SetNetState(void* block, unsigned size) {
    // No block means no change and counts as success.
    if (!block) return 1;
    float p[3], h = 0.0f;
    int occupied = 0;
    if (!TakeHolderState(block, size, p, &h, &occupied)) {
        if (g_pLog) g_pLog->Error("Item \"%s\" refused a stand state of %u bytes.", profile ? profile->name.c_str() : "", size);
        return 0;
    }
    // The state replaces a stand already set up.
    const bool seatedHere = owner && owner->GetHolder() == this;
    ReleaseModel();
    VectorCopy(position, p);
    heading = h;
    // No attachment set and no start sound here: the stand is shown as already standing.
    if (!CreateModel(0)) {
        if (seatedHere) {
            // Nothing left to sit in: back on foot with the walking record he came with.
            OnLeave();
            if (owner->GetBody()) owner->GetBody()->RestoreState();
            owner->SetHolder(nullptr);
        }
        return 0;
    }
    // Four cases follow: still seated, newly seated, just left, and no change. An owner who sits
    // in another holder is left there.
    CPhysicsBody* body = owner ? owner->GetBody() : nullptr;
    if (occupied && seatedHere && body) {
        // Seated already: a second seating would overwrite the walking record he keeps.
        body->SetPosition(seatPoint);
        body->SetYaw(GetHeading());
    } else if (occupied && owner && !owner->GetHolder()) {
        SeatOwner();
    } else if (!occupied && seatedHere) {
        OnLeave();
        if (body) body->RestoreState();
        owner->SetHolder(nullptr);
    }
    return 1;
}
