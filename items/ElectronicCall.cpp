/*
 * Sets a sounding device down in the level, picks it up again and carries its state over the
 * network. Use and SetNetState both reach PlaceDevice, which makes the model, and RemoveDevice,
 * which drops the model and its sound. The position and heading kept beside the model feed the
 * repeated call in Update and the block GetNetState writes. Animals are called on the server side
 * only, while the sound plays wherever Update runs.
 */
#include "items/ElectronicCall.h"
#include "agents/Hunter.h"
#include "data/ItemProfile.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/Memory.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelWorld.h"
#include "engine/Sndfx.h"
#include "engine/Systems.h"
#include "game/AttachmentSet.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "game/MediaHelpers.h"
#include "game/PhysicsBody.h"
#include "items/StateBytes.h"

namespace {
float g_devicePosition[3];   // what GetPlacedPosition answers; the next call overwrites it
}

// Works with nothing placed too, so callers need not test first. The sound's playback is stopped
// before its model is released, because the channel is read from that instance.
void CElectronicCall::RemoveDevice() {
    if (deviceSound >= 0 && g_pRender) {
        if (COrvelModelInstance* sound = g_pRender->GetModelInstance(deviceSound)) {
            if (g_pSndfx) g_pSndfx->StopPlayback(sound->GetPlaybackChannel());
            g_pRender->ReleaseModel(deviceSound);
        }
    }
    deviceSound = -1;
    if (device && g_pRender) g_pRender->ReleaseModel(device->GetModelHandle());
    device = nullptr;
}

// Expects no device to be standing: it replaces the pointer without releasing what was there. Use
// gets here only when device is null, and SetNetState calls RemoveDevice first. When loading fails
// the new position and heading stay stored, but device stays null, so no state is sent.
int CElectronicCall::PlaceDevice(const float position[3], float heading) {
    VectorCopy(devicePosition, position);
    deviceHeading = heading;
    // Far enough in the past that the next Update sounds at once: with a Duration of 30, -969 is
    // already less than time.
    lastCall = -999.0f;
    const char* file = GetFileName(ITEM_FILE_INSTANCE_MODEL);
    if (!file || !g_pRender) return 0;
    tagModelDesc desc;
    desc.file = file;
    VectorCopy(desc.pos, position);
    DegreesToUVN(0.0f, -heading, 0.0f, desc.orient);
    const int handle = g_pRender->LoadModel(&desc);
    if (handle < 0) return 0;
    device = g_pRender->GetModelInstance(handle);
    if (!device) {
        g_pRender->ReleaseModel(handle);
        return 0;
    }
    // Room for the arrows that stick in it.
    device->SetCallback(new CAttachmentSet(20));
    return 1;
}

int CElectronicCall::Use(int) {
    if (!StartUse()) return 0;
    CPhysicsBody* body = owner->GetBody();
    if (!body || !g_pGame) return 0;
    if (device) {
        // 14400 is 120 squared, so the owner may stand up to 120 units away. A remote hunter's
        // pick-up is not tested for distance or view.
        if (!owner->IsRemote() &&
            (!device->IsVisible() || VectorDistanceSq(body->GetPosition(), devicePosition) > 14400.0f)) {
            owner->ShowMessage("You must be near the electronic call to retrieve it");
            return 0;
        }
        RemoveDevice();
        return 1;
    }
    float p[3];
    VectorCopy(p, body->GetPosition());
    const float yaw = body->GetYaw();
    float m[9];
    DegreesToUVN(0.0f, -yaw, 0.0f, m);
    for (int i = 0; i < 3; ++i) p[i] += 20.0f * m[6 + i];
    // Box corner 1 is a bottom corner: lift the device by its depth below its origin.
    float below = 0.0f;
    if (const char* file = GetFileName(ITEM_FILE_INSTANCE_MODEL); file && g_pRender) {
        // The first placement may come before the device model was ever loaded.
        int resource = g_pRender->GetResourceByName(file);
        if (resource < 0) resource = g_pRender->LoadResource(file);
        if (COrvelResource* model = g_pRender->GetResourceObject(resource))
            if (const float* corner = model->GetEntry(1)) below = corner[1];
    }
    // With a corner at -3 and ground at 50 the origin goes to 53, which puts the model's bottom on
    // the ground. Without a model resource the depth stays 0.
    p[1] = g_pGame->GetTerrainHeight(p[0], p[2], 0) - below;
    return PlaceDevice(p, yaw + 180.0f);
}

int CElectronicCall::Update() {
    CCall::Update();
    if (!device || !profile) return 1;
    if (lastCall + profile->Get(ITEM_DURATION) < time) {
        lastCall = time;
        if (const char* file = GetFileName(ITEM_FILE_SOUND_USE)) {
            const int handle = Play3DSound(file, devicePosition, 1.0f);
            deviceSound = handle >= 0 ? handle : -1;
        }
        if (owner && owner->GetServerSide() == 1) NotifyAnimals(devicePosition, PASS_HORIZONTAL, 0);
    }
    return 1;
}

void CElectronicCall::Release() {
    RemoveDevice();
    CCall::Release();
}

float* CElectronicCall::GetPlacedPosition() {
    if (!device || !device->GetPosition(g_devicePosition)) return nullptr;
    return g_devicePosition;
}

void* CElectronicCall::GetNetState(unsigned* size) {
    // A null block with size 0 means that nothing is placed; SetNetState takes a null block as the
    // order to remove the device.
    if (size) *size = 0;
    if (!device || !size) return nullptr;
    auto* block = static_cast<unsigned char*>(FastAlloc(STATE_SIZE));
    if (!block) return nullptr;
    for (int k = 0; k < 3; ++k) WriteStateFloat(block + 4 * k, devicePosition[k]);
    WriteStateFloat(block + 12, deviceHeading);
    *size = STATE_SIZE;
    return block;
}

// Takes over the block and frees it whether the state is accepted or refused. A refused state
// leaves the standing device alone, since RemoveDevice comes only after the checks.
int CElectronicCall::SetNetState(void* block, unsigned size) {
    if (!block) {
        RemoveDevice();
        return 1;
    }
    const auto* bytes = static_cast<const unsigned char*>(block);
    float p[3], heading = 0.0f;
    // The size is tested before any read, so a short block is never read past its end.
    int ok = size == STATE_SIZE;
    if (ok) {
        for (int k = 0; k < 3; ++k) p[k] = ReadStateFloat(bytes + 4 * k);
        heading = ReadStateFloat(bytes + 12);
        ok = IsInsidePlayingArea(p) && std::isfinite(heading);
    }
    FastFree(block);
    if (!ok) {
        if (g_pLog) g_pLog->Error("Item \"%s\" refused a device state of %u bytes.", profile ? profile->name.c_str() : "", size);
        return 0;
    }
    RemoveDevice();
    return PlaceDevice(p, heading);
}
