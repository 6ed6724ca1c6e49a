/*
 * Holds the shared state of an item: its profile, clock and raise progress, with do-nothing
 * defaults for what derived classes override. Raise and Lower only choose a direction; UpdateRaise
 * does the moving, using the frame time that AdvanceTime stored, so AdvanceTime has to run before
 * Update. SetRaised and SetLowered skip the movement and leave the item at rest.
 */
#include "items/Item.h"
#include "data/ItemProfile.h"
#include "engine/Memory.h"
#include "engine/OrvelWorld.h"
#include "game/Globals.h"

int FindLoadedTexture(const char* fileName) {
    if (!fileName || !*fileName || !g_pRender) return -1;
    const int handle = g_pRender->GetResourceByName(fileName);
    if (handle < 0) return -1;
    return g_pRender->GetTextureId(handle);
}

CItem::CItem(CHunter* owner) : owner(owner) {}

// Virtual calls in a destructor no longer reach derived classes, so a class that holds resources
// must call its own Release from its own destructor, as CHorse does.
CItem::~CItem() { CItem::Release(); }

int CItem::GetType(int) { return ITEM_BASE; }

int CItem::Init(CItemProfile* itemProfile, int index) {
    profile = itemProfile;
    profileIndex = index;
    return 1;
}

void CItem::Release() {}

int CItem::Update() {
    UpdateRaise();
    return 1;
}

int CItem::UpdateWorld() { return 1; }
int CItem::PostRender() { return 1; }
int CItem::DrawHUD() { return 1; }
void CItem::Raise() { raiseDirection = 1.0f; }
void CItem::Lower() { raiseDirection = -1.0f; }

void CItem::SetRaised() {
    raiseProgress = 1.0f;
    raiseDirection = 0.0f;
}

void CItem::SetLowered() {
    raiseProgress = 0.0f;
    raiseDirection = 0.0f;
}

// Comparing floats exactly works here because UpdateRaise and the Set methods assign exactly 1 or
// 0 at the end of a movement, never a rounded sum.
int CItem::IsRaised() { return raiseProgress == 1.0f && raiseDirection == 0.0f ? 1 : 0; }
int CItem::IsLowered() { return raiseProgress == 0.0f && raiseDirection == 0.0f ? 1 : 0; }
int CItem::IsActive() { return IsRaised(); }
float CItem::GetRaiseProgress() { return raiseProgress; }
int CItem::Use(int) { return 0; }
void CItem::Reload() {}
float* CItem::GetPlacedPosition() { return nullptr; }
COrvelModelInstance* CItem::GetModel() { return nullptr; }

void* CItem::GetNetState(unsigned* size) {
    if (size) *size = 0;
    return nullptr;
}

// Stateless: the block is accepted unread and freed here, so that it is freed once whatever
// class receives it.
int CItem::SetNetState(void* block, unsigned) {
    FastFree(block);
    return 1;
}

int CItem::GetIcon() const { return GetFileTexture(ITEM_FILE_ICON); }
int CItem::GetIconGlow() const { return GetFileTexture(ITEM_FILE_ICON_GLOW); }

void CItem::AdvanceTime(float dt) {
    frameTime = dt;
    time += dt;
}

void CItem::UpdateRaise() {
    if (raiseDirection > 0.0f) {
        const float hold = profile ? profile->Get(ITEM_HOLD_TIME) : 0.0f;
        // With a hold time of 0.5 s and frames of 0.125 s, progress grows by 0.25 a frame and
        // reaches 1 in four frames. The test for hold > 0 also prevents a division by zero.
        raiseProgress = hold > 0.0f ? raiseProgress + raiseDirection * frameTime / hold : 1.0f;
        if (raiseProgress >= 1.0f) {
            raiseProgress = 1.0f;
            raiseDirection = 0.0f;
        }
    } else if (raiseDirection < 0.0f) {
        const float drop = profile ? profile->Get(ITEM_DROP_TIME) : 0.0f;
        // The direction is -1 here, so the same sum lowers progress.
        raiseProgress = drop > 0.0f ? raiseProgress + raiseDirection * frameTime / drop : 0.0f;
        if (raiseProgress <= 0.0f) {
            raiseProgress = 0.0f;
            raiseDirection = 0.0f;
        }
    }
}

const char* CItem::GetFileName(int slot) const {
    if (!profile || slot < 0 || slot >= ITEM_FILE_COUNT || profile->files[slot].empty()) return nullptr;
    return profile->files[slot].c_str();
}

int CItem::GetFileTexture(int slot) const { return FindLoadedTexture(GetFileName(slot)); }
