/*
 * Turns key states into the choice, raising, use and reloading of carried items, and computes the
 * aim sway. UpdateItems does the key work in one of two modes: the inventory is open while
 * inventoryCursor is 0 or more, otherwise selectedItem names the item in hand. Changing items only
 * lowers the old one and stores the new index; RaiseSelectedItem brings the new one up on a later
 * pass, once all are down. The WasDown fields carry the last frame's keys, so that a held key acts
 * once.
 */
#include "agents/Hunter.h"
#include "data/ConfigBlock.h"
#include "data/ControlActions.h"
#include "data/ItemProfile.h"
#include "engine/Input.h"
#include "engine/OrvelWorld.h"
#include "engine/PerlinGradientNoise.h"
#include "engine/Sndfx.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "items/HunterHolder.h"
#include "items/Item.h"
#include "items/Weapon.h"

namespace {
constexpr int KEY_DIGIT_1 = 2;   // scan codes 2..10 are the digits 1..9, 11 the digit 0
constexpr int KEY_DIGIT_0 = 11;
constexpr int KEY_F7 = 0x41;
constexpr int KEY_F9 = 0x43;

int Action(int action) { return g_pGame && g_pGame->IsActionActive(action) ? 1 : 0; }
int Raw(int code) { return g_pInput ? g_pInput->KeyRead(code) : 0; }

float Limit(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

const char* ProfileName(CItem* item) {
    const CItemProfile* p = item ? item->GetProfile() : nullptr;
    return p ? p->name.c_str() : "";
}
}  // namespace

void CHunter::PlayChangeItemSound() {
    // Looked up on first use and kept; while the id is negative the lookup is tried again on the
    // next call.
    if (changeItemSound < 0 && g_pRender) changeItemSound = g_pRender->GetSoundIdByName("Data\\Sounds\\ChangeItem.wav");
    if (changeItemSound < 0 || !g_pSndfx) return;
    tagPlaybackSettings playback{};
    playback.volume = VolumeToAttenuation();
    g_pSndfx->Playback(changeItemSound, &playback);
}

// A hunter without a holder can use his items; inside one, the holder decides.
int CHunter::CanUseItemsNow() const { return !holder || holder->CanUseItems() ? 1 : 0; }

void CHunter::UpdateItems() {
    const int canUse = CanUseItemsNow();
    const int n = GetSelectableItemCount();
    // An available action takes the index n after the items: three items and an action make four
    // entries, with the action at 3.
    const int entries = n + (action != HUNTER_ACTION_NONE ? 1 : 0);
    // The action may have gone since the last frame without a scan (a vehicle set off): a
    // cursor on its entry goes back to the first one.
    if (inventoryCursor >= entries) inventoryCursor = entries > 0 ? 0 : -1;

    const int inventoryKey = Action(ACTION_CALL_INVENTORY);
    if (inventoryKey && !inventoryKeyWasDown) {
        CItem* inHand = selectedItem >= 0 && selectedItem < n ? selectableItems[static_cast<size_t>(selectedItem)] : nullptr;
        CWeapon* weapon = inHand && inHand->GetType(1) == ITEM_WEAPON ? static_cast<CWeapon*>(inHand) : nullptr;
        // With a weapon fully aimed, the key only ends the aiming; the inventory opens on another
        // press.
        if (weapon && weapon->IsAimComplete()) {
            weapon->SetAimWanted(0);
        } else {
            PlayChangeItemSound();
            if (entries > 0) {
                if (inventoryCursor < 0) {
                    // Opening starts at the item that was in hand. If the hand was empty but an
                    // action is offered, the cursor starts at 0 instead of -1.
                    inventoryCursor = selectedItem;
                    if (inHand) inHand->Lower();
                    if (action != HUNTER_ACTION_NONE && inventoryCursor < 0) inventoryCursor = 0;
                    // Has to be cleared: RaiseSelectedItem closes the inventory again as long as a
                    // valid item is selected.
                    selectedItem = -1;
                } else {
                    inventoryCursor += 1;
                    if (inventoryCursor >= entries) inventoryCursor = 0;
                }
            }
        }
    }
    inventoryKeyWasDown = inventoryKey;

    const int f7 = Raw(KEY_F7);
    const int wheel = Raw(KEY_MOUSE_WHEEL);
    if (inventoryCursor >= 0) {
        // F7 takes the wheel away from the inventory, but not the next-item key. Only the sign of
        // the sum counts, so a wheel value of 3 still moves one entry.
        const int step = (f7 ? 0 : wheel) + Action(ACTION_NEXT_ITEM);
        if (!stepKeyWasDown && step != 0) {
            PlayChangeItemSound();
            if (entries > 0) {
                if (step > 0) inventoryCursor = inventoryCursor + 1 >= entries ? 0 : inventoryCursor + 1;
                else inventoryCursor = inventoryCursor - 1 < 0 ? entries - 1 : inventoryCursor - 1;
            }
        }
        stepKeyWasDown = step;
    }

    // Digits pick an item directly, with the inventory open or closed. The number of the item
    // already in hand just shows its name again, without lowering or replicating it.
    for (int k = 0; k < 9; ++k) {
        const int down = Raw(KEY_DIGIT_1 + k);
        if (down && !numberKeyWasDown[k]) {
            PlayChangeItemSound();
            if (k < n) {
                if (k != selectedItem) {
                    if (selectedItem >= 0 && selectedItem < n) selectableItems[static_cast<size_t>(selectedItem)]->Lower();
                    selectedItem = k;
                    ReplicateItemSelection(k);
                }
                ShowActionText(ProfileName(selectableItems[static_cast<size_t>(k)]));
            }
        }
        numberKeyWasDown[k] = down;
    }

    if (inventoryCursor < 0) {
        // With the scope in use the wheel does not change items, but the next-item key still does.
        const int forward = Action(ACTION_NEXT_ITEM) || (wheel > 0 && !f7 && scopeProgress == 0.0f) ? 1 : 0;
        if (forward && !stepKeyWasDown) {
            PlayChangeItemSound();
            if (n > 1) {
                if (selectedItem >= 0) selectableItems[static_cast<size_t>(selectedItem)]->Lower();
                // Wraps around: with three items 2 goes to 0, and an empty hand (-1) also gives 0.
                selectedItem = selectedItem + 1 >= n ? 0 : selectedItem + 1;
                ReplicateItemSelection(selectedItem);
                ShowActionText(ProfileName(selectableItems[static_cast<size_t>(selectedItem)]));
            }
        }
        stepKeyWasDown = forward;
        const int back = wheel < 0 && !f7 && scopeProgress == 0.0f ? 1 : 0;
        if (!stepKeyWasDown && back) {
            PlayChangeItemSound();
            if (n > 1) {
                if (selectedItem >= 0) selectableItems[static_cast<size_t>(selectedItem)]->Lower();
                // Stepping back from item 0, or from an empty hand, lands on the last item.
                selectedItem = selectedItem - 1 < 0 ? n - 1 : selectedItem - 1;
                ReplicateItemSelection(selectedItem);
                ShowActionText(ProfileName(selectableItems[static_cast<size_t>(selectedItem)]));
            }
        }
    }

    const int actionKey = Raw(KEY_DIGIT_0);
    if (actionKey && !actionKeyWasDown) {
        if (DoShownAction()) PlayChangeItemSound();
        // The action entry is spent, so a cursor on it returns to the first item, or the inventory
        // closes if there are none.
        if (inventoryCursor == n) inventoryCursor = n > 0 ? 0 : -1;
    }
    actionKeyWasDown = actionKey;

    const int useKey = Action(ACTION_USE_ITEM);
    // The key has two jobs. With an item in hand it uses it on each frame it is held, and
    // useKeyWasDown tells the item whether this is a new press. With none, a new press confirms
    // the entry under the cursor. During the countdown nothing is used.
    if (useKey) {
        if (selectedItem >= 0 && selectedItem < n) {
            if (canUse && g_pGame->GetHuntTime() >= 0.0f && selectableItems[static_cast<size_t>(selectedItem)]->Use(useKeyWasDown))
                ReportItemUse();
        } else if (!useKeyWasDown) {
            PlayChangeItemSound();
            if (inventoryCursor >= 0) {
                if (inventoryCursor < n) {
                    selectedItem = inventoryCursor;
                    inventoryCursor = -1;
                    ReplicateItemSelection(selectedItem);
                    ShowActionText(ProfileName(selectableItems[static_cast<size_t>(selectedItem)]));
                } else if (shownAction != HUNTER_ACTION_NONE) {
                    DoShownAction();
                    inventoryCursor = n > 0 ? 0 : -1;
                }
            }
        }
    }
    useKeyWasDown = useKey;

    // Called each frame, because the old item may need several frames to go down before the new
    // one can come up.
    RaiseSelectedItem();

    if (canUse && selectedItem >= 0 && selectedItem < n && Action(ACTION_RELOAD))
        selectableItems[static_cast<size_t>(selectedItem)]->Reload();

    // Opens or closes fully in half a unit of frame time; DrawLocalHud reads it as the band's
    // opacity and height.
    inventoryBlend = Limit(inventoryBlend + (inventoryCursor >= 0 ? 2.0f : -2.0f) * frameTime, 0.0f, 1.0f);

    const int hudKey = Raw(KEY_F9);
    if (hudKey && !hudKeyWasDown) hudVisible = !hudVisible;
    hudKeyWasDown = hudKey;
}

// Closes the inventory at once, but raises the selected item only when every selectable item is
// lowered, so two are not brought up together.
void CHunter::RaiseSelectedItem() {
    const int n = GetSelectableItemCount();
    if (selectedItem < 0 || selectedItem >= n) return;
    inventoryCursor = -1;
    CItem* item = selectableItems[static_cast<size_t>(selectedItem)];
    if (!item->IsLowered()) return;
    for (CItem* other : selectableItems)
        if (!other->IsLowered()) return;
    item->Raise();
}

// Runs over items, which owns the objects, not over selectableItems, so things that cannot be
// selected are advanced too.
void CHunter::AdvanceItems(float dt) {
    for (CItem* item : items) item->AdvanceTime(dt);
}

void CHunter::UpdateCarriedItems() {
    for (CItem* item : items) item->Update();
}

void CHunter::UpdateItemsWorld() {
    for (CItem* item : items) item->UpdateWorld();
}

void CHunter::DrawItemsHud() {
    for (CItem* item : items) item->DrawHUD();
}


void CHunter::UpdateAimBlend() {
    aimBlend = Limit(aimBlend + 2.0f * frameTime, 0.0f, 1.0f);
    aiming = 1;
}

void CHunter::ApplyAimSway(float amount) {
    // Small amounts count double up to a ceiling of 0.5: 0.1 becomes 0.2, and everything from 0.25
    // upwards gives the full 0.5.
    float a = amount < 0.5f ? amount * 2.0f : amount;
    if (a > 0.5f) a = 0.5f;
    if (!swayNoiseA || !swayNoiseB) return;
    const float p[3] = {swayTime, swayTime, 0.0f};
    const float first = Limit(swayNoiseA->Noise(p), -2.0f, 2.0f);
    // Noise is held to plus or minus 2, so at full strength the turn is at most 2 * 8 * 0.5 = 8
    // per unit of time.
    pitchDelta = first * 8.0f * frameTime * a;
    // The first noise value is the third coordinate here, so the yaw wanders along a different
    // path than the pitch.
    const float q[3] = {swayTime, swayTime, first};
    const float second = Limit(swayNoiseB->Noise(q), -2.0f, 2.0f);
    yawDelta = second * 8.0f * frameTime * a;
    swayTime += 0.02f;
    // Restarting keeps the coordinate small enough for a float to resolve steps of 0.02.
    if (swayTime >= 10000.0f) swayTime = 0.0f;
}
