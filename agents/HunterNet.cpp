// The hunter's share of the network: the movement word, item selections and uses of
// replicas, and the item states that travel with a hunter when it joins.
#include "agents/Hunter.h"
#include "data/HunterProfile.h"
#include "data/ItemProfile.h"
#include "engine/Memory.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"
#include "items/Item.h"
#include "items/Vehicle.h"
#include "net/NetClient.h"
#include "net/NetServer.h"
#include "session/GameClient.h"
#include "session/GameServer.h"

namespace {
// The largest finite float, used where a flag from the network has to put the hunter down through
// the normal Hit path.
constexpr float KNOCK_OUT_DAMAGE = 3.4028235e38f;
constexpr int KNOCK_OUT_AREA = 12;

CNetServer* HostNetServer() { return g_pGameServer ? g_pGameServer->GetNetServer() : nullptr; }
CNetClient* ClientNet() { return g_pGameClient ? g_pGameClient->GetNetClient() : nullptr; }

// A hunter whose events go to the server: the local hunter of a client of a remote server.
bool QueuesForServer(const CHunter* hunter) { return hunter->GetServerSide() != 1 && !hunter->IsRemote(); }
}  // namespace

// Packs the body's controls and the hunter's state into one word; SetMoveFlags unpacks it on a
// copy. Without a body the word is 0, even for a hunter who is knocked out or tired.
unsigned short CHunter::GetMoveFlags() const {
    unsigned short w = 0;
    if (!body) return w;
    if (body->GetControl(PHYS_CROUCH) != 0.0f) w |= HUNTER_MOVE_CROUCH;
    // Compared with exactly 1 because walking is also a nonzero speed: SetMoveFlags sets
    // walkSpeedFactor for it.
    if (body->GetControl(PHYS_SPEED) == 1.0f) w |= HUNTER_MOVE_RUN;
    if (body->IsJumping()) w |= HUNTER_MOVE_JUMP;
    if (body->GetControl(PHYS_BACKWARD) != 0.0f) w |= HUNTER_MOVE_BACKWARD;
    if (body->GetControl(PHYS_FORWARD) != 0.0f) w |= HUNTER_MOVE_FORWARD;
    if (body->GetControl(PHYS_LEFT) != 0.0f) w |= HUNTER_MOVE_LEFT;
    if (body->GetControl(PHYS_RIGHT) != 0.0f) w |= HUNTER_MOVE_RIGHT;
    if (knockedOut) w |= HUNTER_MOVE_KNOCKED_OUT;
    if (tired) w |= HUNTER_MOVE_TIRED;
    // The type is checked before the cast, since a holder need not be a vehicle.
    if (holder && holder->GetType(2) == ITEM_VEHICLE) {
        const int steering = static_cast<CVehicle*>(holder)->GetSteering();
        if (steering == CVehicle::STEER_LEFT) w |= HUNTER_MOVE_STEER_LEFT;
        if (steering == CVehicle::STEER_RIGHT) w |= HUNTER_MOVE_STEER_RIGHT;
    }
    return w;
}

void CHunter::SetMoveFlags(unsigned short w) {
    if (body) {
        crouched = (w & HUNTER_MOVE_CROUCH) ? 1 : 0;
        body->SetControl(PHYS_CROUCH, crouched ? 1.0f : 0.0f);
        running = (w & HUNTER_MOVE_RUN) ? 1 : 0;
        // A cleared run bit means walking pace, not standing still; whether the hunter moves
        // depends on the direction bits.
        body->SetControl(PHYS_SPEED, running ? 1.0f : (profile ? profile->walkSpeedFactor : 0.0f));
        body->SetControl(PHYS_JUMP, (w & HUNTER_MOVE_JUMP) ? 1.0f : 0.0f);
        body->SetControl(PHYS_BACKWARD, (w & HUNTER_MOVE_BACKWARD) ? 1.0f : 0.0f);
        body->SetControl(PHYS_FORWARD, (w & HUNTER_MOVE_FORWARD) ? 1.0f : 0.0f);
        body->SetControl(PHYS_LEFT, (w & HUNTER_MOVE_LEFT) ? 1.0f : 0.0f);
        body->SetControl(PHYS_RIGHT, (w & HUNTER_MOVE_RIGHT) ? 1.0f : 0.0f);
        moving = (w & (HUNTER_MOVE_FORWARD | HUNTER_MOVE_BACKWARD | HUNTER_MOVE_LEFT | HUNTER_MOVE_RIGHT)) ? 1 : 0;
    }
    // Acts on changes only, so a repeated word does not hit a hunter who is already down. Getting
    // up also waits until knockOutTimer has run below zero, even if the bit is cleared earlier.
    if ((w & HUNTER_MOVE_KNOCKED_OUT) && !knockedOut) Hit(nullptr, KNOCK_OUT_DAMAGE, 0.0f, nullptr, KNOCK_OUT_AREA);
    else if (!(w & HUNTER_MOVE_KNOCKED_OUT) && knockedOut && knockOutTimer < 0.0f) Recover();
    tired = (w & HUNTER_MOVE_TIRED) ? 1 : 0;
    // If both steering bits are set, right wins.
    if (holder && holder->GetType(2) == ITEM_VEHICLE)
        static_cast<CVehicle*>(holder)->SetSteering((w & HUNTER_MOVE_STEER_RIGHT)  ? CVehicle::STEER_RIGHT
                                                    : (w & HUNTER_MOVE_STEER_LEFT) ? CVehicle::STEER_LEFT
                                                                                   : CVehicle::STEER_NONE);
}

// Lowers the old item and stores the index without checking it, so an index outside the list
// leaves no item in hand; readers of selectedItem test the range themselves. Nothing is sent from
// here, unlike in ReplicateItemSelection.
void CHunter::SelectItem(int index) {
    if (index == selectedItem) return;
    const int n = GetSelectableItemCount();
    if (selectedItem >= 0 && selectedItem < n) selectableItems[static_cast<size_t>(selectedItem)]->Lower();
    selectedItem = index;
}

// Repeats on this machine a use reported for a replica. An index outside the list is dropped
// before anything changes.
void CHunter::RemoteUseItem(int n) {
    const int count = GetSelectableItemCount();
    if (n < 0 || n >= count) return;
    // SetLowered and SetRaised set the states directly rather than through Lower and Raise, so
    // that the item is ready for Use in this same call.
    for (int i = 0; i < count; ++i)
        if (i != n) selectableItems[static_cast<size_t>(i)]->SetLowered();
    CItem* item = selectableItems[static_cast<size_t>(n)];
    item->SetRaised();
    // The owner uses only the item in his hand, so a use also says which that is: the
    // selection itself goes unreliably, and once lost it would leave the copy holding one
    // item while it counts another as selected.
    selectedItem = n;
    // The selection above is kept even during the countdown; only the use is refused.
    if (g_pGame->GetHuntTime() < 0.0f) return;
    // Only a use the item accepted is passed on, and only where a host server exists; elsewhere
    // the effect stays local.
    if (item->Use(0) && body) {
        if (CNetServer* server = HostNetServer())
            server->BroadcastItemUse(clientId, GetId(), n, body->GetPosition(), body->GetYaw(), body->GetPitch(),
                                     viewPosition, viewDirection);
    }
}

// A client of a remote server queues the choice for it, while a host tells the clients itself.
// With neither network object the call does nothing.
void CHunter::ReplicateItemSelection(int n) {
    if (QueuesForServer(this)) {
        if (CNetClient* net = ClientNet()) net->QueueSelectItem(n);
    } else if (CNetServer* server = HostNetServer()) {
        server->BroadcastSelectItem(clientId, GetId(), n);
    }
}

// Called after Use has succeeded. Position, angles and view travel along, so the receivers need
// not rely on where their copy of the hunter stands at that moment.
void CHunter::ReportItemUse() {
    if (!body) return;
    if (QueuesForServer(this)) {
        if (CNetClient* net = ClientNet())
            net->QueueItemUse(selectedItem, body->GetPosition(), body->GetYaw(), body->GetPitch(), viewPosition, viewDirection);
    } else if (CNetServer* server = HostNetServer()) {
        server->BroadcastItemUse(clientId, GetId(), selectedItem, body->GetPosition(), body->GetYaw(), body->GetPitch(),
                                 viewPosition, viewDirection);
    }
}

// Fills three lists that run parallel to items. An item without a profile or state still gets its
// place, with an empty name or a null blob of size 0, so that an index means the same item in each
// list.
void CHunter::GetItemStates(std::vector<std::string>& names, std::vector<void*>& blobs, std::vector<unsigned>& sizes) {
    names.clear();
    blobs.clear();
    sizes.clear();
    for (CItem* item : items) {
        const CItemProfile* p = item->GetProfile();
        names.push_back(p ? p->name : "");
        unsigned size = 0;
        void* blob = item->GetNetState(&size);
        blobs.push_back(blob);
        sizes.push_back(blob ? size : 0u);
    }
}

// Counterpart of GetItemStates: states are matched by position alone, so both sides need the same
// items in the same order. Differing counts give 0 before any item is changed.
int CHunter::SetItemStates(const std::vector<unsigned>& sizes, const std::vector<void*>& blobs) {
    if (sizes.size() != blobs.size() || sizes.size() != items.size()) return 0;
    for (size_t i = 0; i < items.size(); ++i) {
        // Item i has already taken its own block when it fails, so freeing starts at i + 1: with
        // four items and a failure at 1, blocks 2 and 3 are freed here. The items before it keep
        // their new state.
        if (items[i]->SetNetState(blobs[i], sizes[i])) continue;
        // Each item frees the block it is handed; the blocks no item reached go here.
        for (size_t k = i + 1; k < blobs.size(); ++k) FastFree(blobs[k]);
        return 0;
    }
    return 1;
}
