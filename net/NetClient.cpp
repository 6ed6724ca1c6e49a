/*
 * Collects the local player's events between two sends, encodes them into the outgoing pipes, and
 * manages the life of the three channels. Init creates and attaches the pipes, SendJoinRequest
 * supplies the hunter, and the server's welcome sets welcomed; until both of those hold, game
 * events wait in their queues and only chat and the join and ready messages go out.
 * ResetForNewMatch takes the client back to the state before joining while the pipes stay
 * attached.
 */
#include "net/NetClient.h"
#include <new>
#include "data/Database.h"
#include "data/HunterRecord.h"
#include "agents/Hunter.h"
#include "engine/ByteStream.h"
#include "engine/Log.h"
#include "engine/NetPipeList.h"
#include "engine/OrvelNetClient.h"
#include "engine/OrvelWorld.h"
#include "engine/Systems.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"
#include "net/NetPipe.h"
#include "net/NetProtocol.h"
#include "net/ScoreRecord.h"

CNetClient::CNetClient(COrvelNetClient* engineClient) : transport(engineClient) {}

CNetClient::~CNetClient() { Shutdown(); }

// A transport given to the constructor takes precedence over the running engine's.
COrvelNetClient* CNetClient::Transport() const {
    if (transport) return transport;
    return g_pRender ? g_pRender->GetNetClient() : nullptr;
}

// Expects no pipes to be set yet. Each pipe is stored as soon as it is made, so after a failure
// halfway Shutdown can still detach and delete what exists.
int CNetClient::Init() {
    COrvelNetClient* engine = Transport();
    if (!engine) return 0;
    pipes.secure = new (std::nothrow) CNetPipe(1);
    if (!pipes.secure || !pipes.secure->Reset() || !engine->AttachPipe(0, pipes.secure)) return 0;
    pipes.nonSecure = new (std::nothrow) CNetPipe(0);
    if (!pipes.nonSecure || !pipes.nonSecure->Reset() || !engine->AttachPipe(1, pipes.nonSecure)) return 0;
    pipes.scores = new (std::nothrow) CNetPipeList;
    if (!pipes.scores || !pipes.scores->Init(CScoreRecord::SIZE, CNetPipeList::MODE_CLIENT) ||
        !engine->AttachPipe(2, pipes.scores))
        return 0;
    readySent = 0;
    welcomed = 0;
    hunter = nullptr;
    return 1;
}

void CNetClient::Shutdown() {
    COrvelNetClient* engine = Transport();
    CNetPipeBase* objects[3] = {pipes.secure, pipes.nonSecure, pipes.scores};
    for (int channel = 0; channel < 3; ++channel) {
        // Detached before the delete, so that the engine is not left with a pointer to a freed
        // pipe.
        if (engine) engine->AttachPipe(channel, nullptr);
        delete objects[channel];
    }
    // Null pointers make a second Shutdown, such as the destructor's, harmless.
    pipes = CPipes{};
}

// Secure messages go first because spawns arrive there and fill the id map that the non-secure
// messages look up. A fatal error among them skips the non-secure channel.
int CNetClient::Receive() {
    if (!ProcessSecureMessages()) return 0;
    ProcessNonSecureMessages();
    return 1;
}

// A transport that is missing or not ready is no error: the events stay queued for a later call. A
// missing pipe is one.
int CNetClient::Send() {
    COrvelNetClient* engine = Transport();
    if (!engine || !engine->IsReady()) return 1;
    if (!pipes.secure || !pipes.nonSecure) return 0;
    if (!SendSecureMessages()) return 0;
    if (!SendNonSecureMessages()) return 0;
    return 1;
}

// Within one send the order is fixed: item uses, actions, animal hits, then chat. Each list is
// emptied once all of its events are in the pipe.
int CNetClient::SendSecureMessages() {
    unsigned char buffer[CNetProtocol::DEFAULT_ROOM];
    const int room = sizeof buffer;
    if (welcomed && hunter) {
        for (const CItemUseEvent& e : itemUses) {
            const int n = CNetProtocol::WriteItemUseRequest(e.item, e.position, e.yaw, e.pitch, e.viewPosition,
                                                            e.viewDirection, buffer, room);
            if (n < 0) return 0;
            pipes.secure->QueueOutgoing(buffer, n);
        }
        itemUses.clear();
        for (const CActionEvent& e : actions) {
            const int n = CNetProtocol::WriteActionRequest(e.action, e.param, e.position, e.yaw, e.pitch, buffer, room);
            if (n < 0) return 0;
            pipes.secure->QueueOutgoing(buffer, n);
        }
        actions.clear();
        for (const CAnimalHitEvent& e : animalHits) {
            const int n = CNetProtocol::WriteAnimalHit(e.animalId, e.area, e.damage, e.distance, buffer, room);
            if (n < 0) return 0;
            pipes.secure->QueueOutgoing(buffer, n);
        }
        animalHits.clear();
    }
    // Outside the test above, so a player can chat before being welcomed or having a hunter.
    for (const std::string& text : chat) {
        const int n = CNetProtocol::WriteChatText(text.c_str(), buffer, room);
        if (n < 0) return 0;
        pipes.secure->QueueOutgoing(buffer, n);
    }
    chat.clear();
    return 1;
}

// Body state is sent afresh on each call and is not queued, while item selections wait until the
// client is welcomed and has a hunter.
int CNetClient::SendNonSecureMessages() {
    if (!welcomed || !hunter) return 1;
    unsigned char buffer[CNetProtocol::DEFAULT_ROOM];
    const int room = sizeof buffer;
    if (CPhysicsBody* body = hunter->GetBody()) {
        const int n = CNetProtocol::WriteOwnHunterState(body->GetPosition(), body->GetVelocity(), body->GetYaw(),
                                                        body->GetPitch(), hunter->GetMoveFlags(), buffer, room);
        if (n < 0) return 0;
        pipes.nonSecure->QueueOutgoing(buffer, n);
    }
    for (const CItemSelectEvent& e : itemSelections) {
        const int n = CNetProtocol::WriteSelectItemRequest(e.item, buffer, room);
        if (n < 0) return 0;
        pipes.nonSecure->QueueOutgoing(buffer, n);
    }
    itemSelections.clear();
    return 1;
}

// The hunter is stored before encoding, which is what makes a second call return 0 until
// ResetForNewMatch clears it.
int CNetClient::SendJoinRequest(CHunter* localHunter) {
    if (hunter || !localHunter || !pipes.secure) return 0;
    hunter = localHunter;
    CNetProtocol::ItemNames names;
    CNetProtocol::ItemStates states;
    CNetProtocol::ItemLengths lengths;
    hunter->GetItemStates(names, states, lengths);
    const CHunterRecord* record = g_pGame && g_pGame->GetDatabase() ? g_pGame->GetDatabase()->GetCurrentHunt() : nullptr;
    // Stays all zero without a current hunt record. Otherwise one integer, five abilities and four
    // weapon skills fill 4 + 20 + 16 = 40 bytes.
    unsigned char stats[CNetProtocol::STATS_BLOCK_SIZE] = {};
    if (record) {
        const CHunterStats block = record->GetStats();
        CByteWriter(stats, sizeof stats)
            .I32(block.skillPoints)
            .F32s(block.abilities, 5)
            .F32s(block.weaponSkills, 4);
    }
    unsigned char buffer[CNetProtocol::DEFAULT_ROOM];
    const int n = CNetProtocol::WriteJoinRequest(record ? record->name.c_str() : "", record ? record->model.c_str() : "",
                                                 names, lengths, states, stats, buffer, sizeof buffer);
    // The state blocks are freed before the result is tested, so a failed encoding does not leak
    // them.
    CNetProtocol::FreeItemStates(states);
    if (n < 0) return 0;
    pipes.secure->QueueOutgoing(buffer, n);
    return 1;
}

int CNetClient::SendReady() {
    unsigned char buffer[CNetProtocol::READY_ROOM];
    const int n = CNetProtocol::WriteReady(buffer, sizeof buffer);
    if (n < 0 || !pipes.secure) {
        if (g_pLog) g_pLog->Debug("*NETCLIENT* Client disconnected by error (secure)");
    } else {
        pipes.secure->QueueOutgoing(buffer, n);
    }
    // From here on the dispatchers let animal, hunter and non-secure messages through; before it
    // they reject them as bad.
    readySent = 1;
    return 1;
}

// Clearing hunter lets SendJoinRequest run again for the next map. Returns 0 without a game or
// when the restart fails, which the dispatcher treats as fatal.
int CNetClient::ResetForNewMatch(const std::vector<CPlayerResult>& results) {
    hunter = nullptr;
    readySent = 0;
    welcomed = 0;
    timeLimit = 0;
    // The local ids belong to agents of the match that ended, so no entry may survive into the
    // next.
    idMap.clear();
    animalHits.clear();
    // Events of the map that ended must not act on the next one (a shot or a trophy taken
    // on arrival); chat still goes out.
    itemUses.clear();
    actions.clear();
    itemSelections.clear();
    return g_pGame && g_pGame->RestartClient(results) ? 1 : 0;
}

int CNetClient::MapRemoteId(int serverId, int erase) {
    auto it = idMap.find(serverId);
    if (it == idMap.end()) return -1;
    // Read before the erase, which invalidates the iterator.
    const int local = it->second;
    if (erase) idMap.erase(it);
    return local;
}

// Copies the vectors, so the caller's arrays need not outlive the call; each must hold three
// floats.
void CNetClient::QueueItemUse(int item, const float position[3], float yaw, float pitch, const float viewPosition[3],
                              const float viewDirection[3]) {
    CItemUseEvent e;
    e.item = item;
    for (int i = 0; i < 3; ++i) {
        e.position[i] = position[i];
        e.viewPosition[i] = viewPosition[i];
        e.viewDirection[i] = viewDirection[i];
    }
    e.yaw = yaw;
    e.pitch = pitch;
    itemUses.push_back(e);
}

void CNetClient::QueueSelectItem(int item) {
    CItemSelectEvent e;
    e.item = item;
    itemSelections.push_back(e);
}

void CNetClient::QueueAction(int action, int param, const float position[3], float yaw, float pitch) {
    CActionEvent e;
    e.action = action;
    e.param = param;
    for (int i = 0; i < 3; ++i) e.position[i] = position[i];
    e.yaw = yaw;
    e.pitch = pitch;
    actions.push_back(e);
}

// Takes the server's id of the animal and sends it as it is, with no lookup in idMap.
void CNetClient::QueueAnimalHit(int animalNetId, int area, float damage, float distance) {
    CAnimalHitEvent e;
    e.animalId = animalNetId;
    e.area = area;
    e.damage = damage;
    e.distance = distance;
    animalHits.push_back(e);
}

// A null text is queued as an empty line.
void CNetClient::QueueChatLine(const char* text) { chat.emplace_back(text ? text : ""); }
