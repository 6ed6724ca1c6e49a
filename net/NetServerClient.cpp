/*
 * Serves one client's connection on the server: applies what the client sent to its hunter, and
 * sends it the world around that hunter. Init makes a secure pipe, a non-secure pipe and a score
 * list; then Receive and Send do the work, and a 0 from either means the connection has to go. The
 * client's ready message and a Send that finds a world loaded together open the hunter messages.
 * The sorted list of known agents ties the sending together: the secure pass adds and erases
 * entries, and the non-secure pass sends states for just those entries, so the secure pass goes
 * first.
 */
#include "net/NetServerClient.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "data/ConfigBlock.h"
#include "data/Database.h"
#include "data/HunterRecord.h"
#include "data/PlayerName.h"
#include "data/PlayerProfile.h"
#include "engine/ByteStream.h"
#include "engine/Log.h"
#include "engine/NetPipeList.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelNetServer.h"
#include "engine/Strings.h"
#include "engine/Time.h"
#include "game/FPSPhysics.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"
#include "net/NetPipe.h"
#include "net/NetProtocol.h"
#include "net/NetServer.h"
#include "net/ScoreRecord.h"
#include "session/GameServer.h"

namespace {
// A chat text whose first byte is this one is handled by ChatCommand as an automatic notice, not
// as typed chat or a command.
constexpr int ESCAPE = 27;
constexpr int LAST_HIT_AREA = 11;   // 12 needs a hit position, which (2,11) does not carry
// The largest (0,4): 33 players with the longest legal texts.
constexpr int RESULTS_ROOM = 1 + 33 * (4 + 256 + 4 + 256 + 1 + 4 + 4 + 4);

// The number tells which check turned the message down, so each caller passes its own. Numbers 1
// to 6 get one wording and higher ones the other; without a log nothing happens.
void BadLine(int number) {
    if (!g_pLog) return;
    if (number <= 6) g_pLog->Debug("*NETSERVER* bad packet received (#%d)", number);
    else g_pLog->Debug("*NETSERVER* bad packet(s) received (#%d)", number);
}

// Range checks alone let NaN through, because each comparison with it is false; the message
// handlers therefore test floats from the network here first.
bool Finite(float v) { return std::isfinite(v); }
bool Finite3(const float v[3]) { return Finite(v[0]) && Finite(v[1]) && Finite(v[2]); }

// A null velocity leaves the body's velocity as it was, for messages that carry none. An agent
// without a body is left alone. The values are not checked here: callers test them with Finite and
// Finite3 first.
void PlaceBody(CAgent* agent, const float position[3], const float* velocity, float yaw, float pitch) {
    CPhysicsBody* body = agent->GetBody();
    if (!body) return;
    body->SetPosition(position);
    if (velocity) body->SetVelocity(velocity);
    body->SetYaw(yaw);
    body->SetPitch(pitch);
}

// Anything not finite becomes 0, infinity included: 1.7 gives 1, -0.2 gives 0, and +infinity gives
// 0 rather than 1. The test comes first because std::clamp would hand a NaN back.
float Clamp01(float v) { return Finite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// The join request's stats block, field by field, as the ten 32-bit values the spawn takes;
// the nine skill values are held to 0..1.
void ReadStats(const unsigned char block[CNetProtocol::STATS_BLOCK_SIZE], int32_t out[10]) {
    CByteReader in(block, CNetProtocol::STATS_BLOCK_SIZE);
    // The first value is an integer and is taken as it comes; the clamp applies to the nine floats
    // after it.
    out[0] = in.I32();
    for (int i = 1; i < 10; ++i) {
        const float v = Clamp01(in.F32());
        // The float's bits are copied, not its value: 0.5 is stored as 0x3F000000, where a cast to
        // int32_t would leave 0.
        std::memcpy(&out[i], &v, sizeof v);
    }
}

double Now() { return GetTimeDouble(); }

// A connection's score list, which puts what its connection held back before each datagram.
class CHeldScoreList final : public CNetPipeList {
public:
    // The plain pointer stays valid because the owner deletes this list in its own destructor.
    explicit CHeldScoreList(CNetServerClient* owner) : owner(owner) {}
    int GetOutgoingData(int room, void* buffer, int* length) override {
        // Must come before the base call, which would otherwise build the datagram from records
        // that SendScoreRecords has already replaced in the held copy.
        owner->PutHeldScores();
        return CNetPipeList::GetOutgoingData(room, buffer, length);
    }

private:
    CNetServerClient* owner;
};

// Null when there is no game or no database, so callers need a default for each value they take
// from it.
const CPlayerProfile* Profile() {
    return g_pGame && g_pGame->GetDatabase() ? g_pGame->GetDatabase()->GetPlayerProfile() : nullptr;
}
}  // namespace

// Only stores the request and the address; the channels are made in Init, which can report a
// failure. Any non-zero refusedFlag is held as 1.
CNetServerClient::CNetServerClient(int id, const CConnectRequest& connect, CNetServer* owner, int refusedFlag,
                                   const char* from)
    : clientId(id), server(owner), request(connect), refused(refusedFlag ? 1 : 0), address(from ? from : "") {
    // The request's texts may fill their arrays to the last byte, so both are ended here before
    // anything reads them as C strings.
    request.name[sizeof request.name - 1] = 0;
    request.password[sizeof request.password - 1] = 0;
    if (address.size() > 511) address.resize(511);
}

CNetServerClient::~CNetServerClient() {
    // The engine knows only clients with an id; the channels are freed in any case.
    COrvelNetServer* engine = server && clientId >= 0 ? server->Transport() : nullptr;
    CNetPipeBase* objects[3] = {securePipe, nonSecurePipe, scorePipe};
    for (int channel = 0; channel < 3; ++channel) {
        // Each channel is detached before its pipe is deleted, so that the engine does not keep a
        // pointer to freed memory. The client itself is dropped last, after its channels and its
        // hunter.
        if (engine) engine->AttachPipe(clientId, channel, nullptr);
        delete objects[channel];
    }
    securePipe = nonSecurePipe = nullptr;
    scorePipe = nullptr;
    // The hunter belongs to the game, so it is removed by id and not deleted here.
    if (hunter && g_pGame) g_pGame->RemoveAgent(hunter->GetId());
    hunter = nullptr;
    if (engine) engine->DropClient(clientId);
}

// Returns 1 once all three channels are attached. On a failure it returns 0 and frees nothing:
// pipes made so far stay in their members for the destructor.
int CNetServerClient::Init() {
    // A refused connection's lingering time counts from here, see Send.
    startTime = Now();
    COrvelNetServer* engine = server ? server->Transport() : nullptr;
    if (!engine) return 0;
    // The allocation yields null instead of throwing, and the chain of tests below stops at the
    // first failure, so a null pipe is never used.
    securePipe = new (std::nothrow) CNetPipe(1);
    if (!securePipe || !securePipe->Reset() || !engine->AttachPipe(clientId, 0, securePipe)) return 0;
    nonSecurePipe = new (std::nothrow) CNetPipe(0);
    if (!nonSecurePipe || !nonSecurePipe->Reset() || !engine->AttachPipe(clientId, 1, nonSecurePipe)) return 0;
    scorePipe = new (std::nothrow) CHeldScoreList(this);
    // The list holds records of one fixed size, so SendScoreRecords can copy and compare them as
    // plain blocks of CScoreRecord::SIZE bytes.
    if (!scorePipe || !scorePipe->Init(CScoreRecord::SIZE, CNetPipeList::MODE_SERVER) ||
        !engine->AttachPipe(clientId, 2, scorePipe))
        return 0;
    ready = levelStartSent = levelLoaded = welcomeSent = 0;
    hunter = nullptr;
    timeOfDayTime = matchTimeTime = 0.0;
    // Makes the first secure pass after the client is ready send the wind, even if it has not
    // changed since.
    windChanged = 1;
    return 1;
}

// The seven arrays are one table, and index i means the same agent in each, so an entry goes into
// all of them at the same place. The caller picks the place that keeps the ids ascending. With
// sent at 0, the agent's first state is due at once, and the zero position and time are not
// consulted until then.
void CKnownAgents::Insert(std::size_t at, int id, int type) {
    const auto i = static_cast<std::ptrdiff_t>(at);
    ids.insert(ids.begin() + i, id);
    types.insert(types.begin() + i, type);
    sent.insert(sent.begin() + i, 0);
    x.insert(x.begin() + i, 0.0f);
    y.insert(y.begin() + i, 0.0f);
    z.insert(z.begin() + i, 0.0f);
    time.insert(time.begin() + i, 0.0f);
}

// Takes the entry out of all seven arrays. Later entries move down by one, so a loop that erases
// at i has to look at i again.
void CKnownAgents::Erase(std::size_t at) {
    const auto i = static_cast<std::ptrdiff_t>(at);
    ids.erase(ids.begin() + i);
    types.erase(types.begin() + i);
    sent.erase(sent.begin() + i);
    x.erase(x.begin() + i);
    y.erase(y.begin() + i);
    z.erase(z.begin() + i);
    time.erase(time.begin() + i);
}

void CKnownAgents::Clear() {
    ids.clear();
    types.clear();
    sent.clear();
    x.clear();
    y.clear();
    z.clear();
    time.clear();
}

// The binary search relies on the ids being ascending, which SendSpawns ensures by inserting at
// the place its walk has reached.
bool CNetServerClient::KnowsAgent(int id) const {
    auto it = std::lower_bound(known.ids.begin(), known.ids.end(), id);
    return it != known.ids.end() && *it == id;
}

// A client is not told of its own hunter, only of the others. While this connection has no hunter,
// every hunter counts as foreign.
bool CNetServerClient::IsForeignHunter(int type, int agentId) const {
    return type == AGENT_HUNTER && (!hunter || hunter->GetId() != agentId);
}

// ---- Receiving -------------------------------------------------------------------------------

int CNetServerClient::Receive() {
    // Whatever a refused client sends stays unread; the 1 keeps the connection up so that Send can
    // deliver the refusal.
    if (refused) return 1;
    // Secure messages go first: a join request handled here makes the hunter that a movement
    // message on the other pipe, read in the same call, already needs.
    if (!ProcessSecureMessages()) return 0;
    return ProcessNonSecureMessages();
}

// A record can hold several messages back to back: with messages of 10 and 20 bytes in a 30-byte
// record, at goes 0, 10, 30 and the loop ends. A bad message ends its record, because without its
// length the start of the next one is unknown; later records are still read.
int CNetServerClient::ProcessSecureMessages() {
    if (!securePipe) return 0;
    int bad = 0;
    const int count = securePipe->GetIncomingCount();
    for (int r = 0; r < count; ++r) {
        int length = 0;
        const unsigned char* record = securePipe->GetIncoming(r, &length, nullptr);
        if (length <= 0) {
            ++bad;
            continue;
        }
        int at = 0;
        while (at < length) {
            int category = 0, id = 0;
            if (CNetProtocol::ReadHeader(record + at, length - at, &category, &id) < 0) {
                BadLine(1);
                ++bad;
                break;
            }
            int used = 0;
            const int result = DispatchSecure(category, id, record + at, length - at, &used);
            // The connection is about to go, so the remaining records are neither read nor
            // cleared.
            if (result == DROP) return 0;
            // A handler that reports success without using any bytes would keep this loop at the
            // same place forever, so that counts as bad too.
            if (result == BAD || used <= 0) {
                ++bad;
                break;
            }
            at += used;
        }
    }
    if (bad && g_pLog) g_pLog->Debug("*NETSERVER* %d bad packet(s) received", bad);
    // Handled and bad records go alike, so the next Receive starts with new ones.
    securePipe->ClearIncoming();
    return 1;
}

// Sets used only when the message was handled, since the caller moves on by it. Ready and chat
// messages are taken at any time; hunter messages have to pass the ready and level check further
// down.
int CNetServerClient::DispatchSecure(int category, int id, const unsigned char* data, int length, int* used) {
    if (category == CNetProtocol::CAT_SESSION) {
        if (id != 9) {
            BadLine(3);
            return BAD;
        }
        const int n = CNetProtocol::ReadReady(data, length);
        if (n < 0) {
            BadLine(2);
            return BAD;
        }
        // From now on SendSecureMessages sends the welcome, the spawns and the queued events.
        ready = 1;
        *used = n;
        return HANDLED;
    }
    if (category == CNetProtocol::CAT_CHAT) {
        if (id != 2) {
            BadLine(18);
            return BAD;
        }
        char text[256];
        const int n = CNetProtocol::ReadChatText(data, length, text);
        if (n < 0) {
            BadLine(17);
            return BAD;
        }
        ChatCommand(text);
        *used = n;
        return HANDLED;
    }
    if (category != CNetProtocol::CAT_HUNTER) {
        BadLine(19);
        return BAD;
    }
    // SendSecureMessages sets levelLoaded, so even after the ready message, hunter messages are
    // turned down until a Send has found a world.
    if (!ready || !levelLoaded) {
        BadLine(16);
        return BAD;
    }
    switch (id) {
    case 8:
        return JoinRequest(data, length, used);
    case 9: {
        if (!hunter) {
            BadLine(7);
            return BAD;
        }
        int item = 0;
        float position[3], yaw = 0, pitch = 0, viewPosition[3], viewDirection[3];
        const int n = CNetProtocol::ReadItemUseRequest(data, length, &item, position, &yaw, &pitch, viewPosition,
                                                       viewDirection);
        // All floats are checked before the hunter is touched, so a bad message leaves its
        // position and view unchanged.
        if (n < 0 || !Finite3(position) || !Finite(yaw) || !Finite(pitch) || !Finite3(viewPosition) ||
            !Finite3(viewDirection)) {
            BadLine(5);
            return BAD;
        }
        // With 5 selectable items, index 4 passes and index 5 is refused.
        if (item >= hunter->GetSelectableItemCount()) {
            BadLine(6);
            return BAD;
        }
        // The hunter is moved and turned to the client's view first, so that the item is used from
        // where the player stood and looked.
        PlaceBody(hunter, position, nullptr, yaw, pitch);
        hunter->SetViewPosition(viewPosition[0], viewPosition[1], viewPosition[2]);
        hunter->SetViewDirection(viewDirection[0], viewDirection[1], viewDirection[2]);
        hunter->RemoteUseItem(item);
        *used = n;
        return HANDLED;
    }
    case 10: {
        if (!hunter) {
            BadLine(10);
            return BAD;
        }
        int action = 0, param = 0;
        float position[3], yaw = 0, pitch = 0;
        const int n = CNetProtocol::ReadActionRequest(data, length, &action, &param, position, &yaw, &pitch);
        if (n < 0 || !Finite3(position) || !Finite(yaw) || !Finite(pitch)) {
            BadLine(8);
            return BAD;
        }
        PlaceBody(hunter, position, nullptr, yaw, pitch);
        // The body has already been moved when the game refuses the action; the refusal then also
        // ends the rest of the record.
        if (!hunter->RemoteDoAction(action, param)) {
            BadLine(9);
            return BAD;
        }
        *used = n;
        return HANDLED;
    }
    case 11: {
        if (!hunter) {
            BadLine(14);
            return BAD;
        }
        int animalId = 0, area = 0;
        float damage = 0, distance = 0;
        const int n = CNetProtocol::ReadAnimalHit(data, length, &animalId, &area, &damage, &distance);
        // Each float needs both tests: a NaN would pass "less than 0" and an infinity is not
        // negative. Zero damage and zero distance are allowed, and areas run from 0 to 11.
        if (n < 0 || area < 0 || area > LAST_HIT_AREA || !Finite(damage) || damage < 0.0f || !Finite(distance) ||
            distance < 0.0f) {
            BadLine(11);
            return BAD;
        }
        // The animal may have gone while the message was on its way, so an unknown id is an
        // ordinary case: the message is refused and the connection stays.
        CAgent* agent = g_pGame ? g_pGame->GetAgent(animalId) : nullptr;
        if (!agent) {
            BadLine(13);
            return BAD;
        }
        // Ids are shared by all kinds of agents, so the type is tested too; a hunter's id cannot
        // be hit through this message.
        if (agent->GetType(1) != AGENT_ANIMAL) {
            BadLine(12);
            return BAD;
        }
        agent->Hit(nullptr, damage, distance, hunter, area);
        *used = n;
        return HANDLED;
    }
    default:
        BadLine(15);
        return BAD;
    }
}

// Makes this connection's hunter from the client's name, items and stats. An unreadable request is
// only BAD, while a second request or a failed spawn drops the connection.
int CNetServerClient::JoinRequest(const unsigned char* data, int length, int* used) {
    if (hunter) return DROP;   // one hunter per connection
    char name[256], first[256];
    CNetProtocol::ItemNames names;
    CNetProtocol::ItemLengths lengths;
    CNetProtocol::ItemStates states;
    unsigned char block[CNetProtocol::STATS_BLOCK_SIZE];
    const int n = CNetProtocol::ReadJoinRequest(data, length, name, first, names, lengths, states, block);
    if (n < 0) {
        BadLine(4);
        return BAD;
    }
    char playerName[PLAYER_NAME_SIZE];
    // A name longer than the buffer is cut to one byte less than its size, leaving room for the
    // ending zero. SanitizeName runs after the cut and so sees just the text that will be used.
    const std::size_t nameLength = std::min(std::strlen(name), sizeof playerName - 1);
    std::memcpy(playerName, name, nameLength);
    playerName[nameLength] = 0;
    SanitizeName(playerName);
    int32_t stats[10];
    ReadStats(block, stats);
    hunter = g_pGame ? g_pGame->SpawnRemoteHunter(clientId, -1, playerName, first, names, lengths, states, stats)
                     : nullptr;
    // Stands before the null check so that the states are freed whether or not the spawn worked.
    CNetProtocol::FreeItemStates(states);
    if (!hunter) {
        if (g_pLog) g_pLog->Normal("*NETSERVER* Client %d (\"%s\"): its hunter could not be made; dropped.", clientId, playerName);
        return DROP;
    }
    *used = n;
    return HANDLED;
}

// Sorts a text into one of four cases, in this order: automatic notice, kick request, vote, plain
// chat. Commands ignore case. "/kick" without a blank after it, or "/yes please", matches no
// command and is sent to everyone as chat. Answers to commands go to this client alone through
// QueueChatLine.
void CNetServerClient::ChatCommand(const char* text) {
    const char* name = GetPlayerName();
    // Room for a text and the name in front of it; snprintf cuts what would not fit.
    char line[CNetServer::MAX_TEXT + 64];
    if (static_cast<unsigned char>(text[0]) == ESCAPE) {
        // The game client's automatic notice names its sender first, in quotes; anything
        // else would let a player speak as the server.
        const char* rest = text + 1;
        const std::size_t nameLength = std::strlen(name);
        // For a player Bob, the notice has to begin with "Bob" in quotes: rest[0] is the quote,
        // rest[1] to rest[3] match, and rest[4] is the closing quote. The order of the tests
        // matters: a text shorter than the name fails in strncmp, so the last index is not read
        // beyond its end.
        const bool own = rest[0] == '"' && std::strncmp(rest + 1, name, nameLength) == 0 && rest[1 + nameLength] == '"';
        if (own) {
            // The notice goes out as it is, with flag 0; text shown as a player's own words gets
            // the name in brackets and flag 1.
            server->BroadcastText(rest, 0);
        } else {
            std::snprintf(line, sizeof line, "[%s] %s", name, rest);
            server->BroadcastText(line, 1);
        }
        return;
    }
    const CVoteState& vote = server->GetVoteState();
    if (StrNICmp(text, "/kick ", 6) == 0) {
        // There is one vote at a time, so this is tested before the name is even looked up.
        if (vote.active) {
            QueueChatLine("A voting is already in progress.", 0);
            return;
        }
        // A negative result means that no client matched the name.
        const int target = server->FindClientByName(text + 6);
        if (target >= 0) {
            server->StartKickVote(target, clientId);
        } else {
            std::snprintf(line, sizeof line, "Can't kick player \"%s\"!", text + 6);
            QueueChatLine(line, 0);
        }
        return;
    }
    const bool yes = StrICmp(text, "/yes") == 0;
    if (yes || StrICmp(text, "/no") == 0) {
        // The tests go from no vote at all to an earlier vote by this client, so CastVote runs
        // only in an open vote and once per client.
        if (!vote.active) QueueChatLine("No voting in progress.", 0);
        else if (server->HasVoted(clientId)) QueueChatLine("Vote already cast.", 0);
        else {
            server->CastVote(clientId, yes ? 1 : 0);
            QueueChatLine(yes ? "Vote cast \"YES\"." : "Vote cast \"NO\".", 0);
        }
        return;
    }
    std::snprintf(line, sizeof line, "[%s] %s", name, text);
    server->BroadcastText(line, 1);
}

// Reads records as ProcessSecureMessages does, but no message here can drop the connection: any
// result other than HANDLED is counted as bad and ends its record.
int CNetServerClient::ProcessNonSecureMessages() {
    if (!nonSecurePipe) return 0;
    int bad = 0;
    const int count = nonSecurePipe->GetIncomingCount();
    for (int r = 0; r < count; ++r) {
        int length = 0;
        const unsigned char* record = nonSecurePipe->GetIncoming(r, &length, nullptr);
        if (length <= 0) {
            ++bad;
            continue;
        }
        int at = 0;
        while (at < length) {
            int category = 0, id = 0;
            if (CNetProtocol::ReadHeader(record + at, length - at, &category, &id) < 0) {
                BadLine(20);
                ++bad;
                break;
            }
            int used = 0;
            if (DispatchNonSecure(category, id, record + at, length - at, &used) != HANDLED || used <= 0) {
                ++bad;
                break;
            }
            at += used;
        }
    }
    if (bad && g_pLog) g_pLog->Debug("*NETSERVER* %d bad packet(s) received", bad);
    nonSecurePipe->ClearIncoming();
    return 1;
}

// Takes just two messages, the hunter's own movement and its item selection. Both need the same
// ready and loaded state as the secure hunter messages, and an existing hunter.
int CNetServerClient::DispatchNonSecure(int category, int id, const unsigned char* data, int length, int* used) {
    if (category != CNetProtocol::CAT_HUNTER) {
        BadLine(28);
        return BAD;
    }
    if (!ready || !levelLoaded) {
        BadLine(27);
        return BAD;
    }
    if (id == 12) {
        if (!hunter) {
            BadLine(22);
            return BAD;
        }
        float position[3], velocity[3], yaw = 0, pitch = 0;
        int flags = 0;
        const int n = CNetProtocol::ReadOwnHunterState(data, length, position, velocity, &yaw, &pitch, &flags);
        if (n < 0 || !Finite3(position) || !Finite3(velocity) || !Finite(yaw) || !Finite(pitch)) {
            BadLine(21);
            return BAD;
        }
        // Here the client's velocity is set as well. Records are applied in the order read, so
        // after several of them the last one stands.
        PlaceBody(hunter, position, velocity, yaw, pitch);
        hunter->SetMoveFlags(static_cast<unsigned short>(flags));
        *used = n;
        return HANDLED;
    }
    if (id == 13) {
        if (!hunter) {
            BadLine(25);
            return BAD;
        }
        int item = 0;
        const int n = CNetProtocol::ReadSelectItemRequest(data, length, &item);
        if (n < 0) {
            BadLine(23);
            return BAD;
        }
        if (item >= hunter->GetSelectableItemCount()) {
            BadLine(24);
            return BAD;
        }
        hunter->SelectItem(item);
        *used = n;
        return HANDLED;
    }
    BadLine(26);
    return BAD;
}

// ---- Sending ---------------------------------------------------------------------------------

int CNetServerClient::Queue(CNetPipe* pipe, int n, const unsigned char* buffer) {
    // The message writers give a negative length when they fail, so callers can pass a writer's
    // result straight in and test one return value for both a failed write and a full pipe.
    if (n < 0 || !pipe) return 0;
    return pipe->QueueOutgoing(buffer, n);
}

// Adds up all the event queues against one limit. Most of them are emptied only after the client
// is ready, so a client that never gets that far reaches it in the end. chatFlags is left out
// because it runs in step with chatLines.
bool CNetServerClient::Overflowing() {
    if (overflowed) return true;
    const std::size_t queued = itemUses.size() + itemSelections.size() + actions.size() + knockOuts.size() +
                               animalEvents.size() + droppings.size() + lookAts.size() + lookArounds.size() +
                               animalSounds.size() + chatLines.size();
    if (queued < MAX_QUEUED) return false;
    // Stays set once an event has been lost, even if the queues shrink again; the next Send then
    // drops the connection.
    overflowed = 1;
    return true;
}

// Like the other Queue methods here, this drops the event without telling the caller once the
// limit is reached; Send acts on it. Events wait here until the next Send that may carry them.
void CNetServerClient::QueueItemUse(const CItemUseEvent& e) {
    if (!Overflowing()) itemUses.push_back(e);
}
void CNetServerClient::QueueSelectItem(const CItemSelectEvent& e) {
    if (!Overflowing()) itemSelections.push_back(e);
}
void CNetServerClient::QueueAction(const CActionEvent& e) {
    if (!Overflowing()) actions.push_back(e);
}
void CNetServerClient::QueueKnockOut(int hunterId) {
    if (!Overflowing()) knockOuts.push_back(hunterId);
}
void CNetServerClient::QueueAnimalEvent(int type, int animalId, int hunterId, int cause, float value) {
    if (Overflowing()) return;
    CAnimalEvent e;
    e.kind = type;
    e.animalId = animalId;
    // The client's own hunter is named by -1, since it was never told that hunter's id: with an
    // own hunter of id 7, an event by 7 is stored as -1 and one by 9 stays 9. This is settled when
    // queueing, not when sending.
    e.hunterId = hunter && hunter->GetId() == hunterId ? -1 : hunterId;
    e.cause = cause;
    e.value = value;
    animalEvents.push_back(e);
}
void CNetServerClient::QueueAnimalDroppings(int animalId) {
    if (!Overflowing()) droppings.push_back(animalId);
}
void CNetServerClient::QueueAnimalLookAt(int animalId, const float point[3], float duration) {
    if (Overflowing()) return;
    CLookAtEvent e;
    e.animalId = animalId;
    // The point is copied because the event is sent later, when the caller's array may be gone.
    for (int i = 0; i < 3; ++i) e.point[i] = point[i];
    e.duration = duration;
    lookAts.push_back(e);
}
void CNetServerClient::QueueAnimalLookAround(int animalId) {
    if (!Overflowing()) lookArounds.push_back(animalId);
}
void CNetServerClient::QueueAnimalSound(int animalId, int sound) {
    if (Overflowing()) return;
    CAnimalSoundEvent e;
    e.animalId = animalId;
    e.sound = sound;
    animalSounds.push_back(e);
}
void CNetServerClient::QueueChatLine(const char* text, int flag) {
    // A refused connection only ever hears that it was refused.
    if (refused || Overflowing()) return;
    // A null text becomes an empty line, and a long one is cut to MAX_TEXT before it is stored.
    std::string line = text ? text : "";
    if (line.size() > static_cast<std::size_t>(CNetServer::MAX_TEXT)) line.resize(CNetServer::MAX_TEXT);
    chatLines.push_back(std::move(line));
    // Index i of the flags belongs to line i, so both are added and cleared together.
    chatFlags.push_back(flag);
}

int CNetServerClient::Send() {
    COrvelNetServer* engine = server ? server->Transport() : nullptr;
    // A client that the engine does not report alive gets nothing, but the 1 means this method
    // does not ask for it to be dropped.
    if (!engine || !engine->IsClientAlive(clientId)) return 1;
    if (refused) {
        unsigned char buffer[CNetProtocol::REFUSED_ROOM];
        // The refusal is queued again on each Send until REFUSED_LINGER has passed since Init,
        // which gives it time to arrive before the 0 ends the connection.
        if (!Queue(securePipe, CNetProtocol::WriteRefused(buffer, sizeof buffer), buffer)) return 0;
        return Now() - startTime > REFUSED_LINGER ? 0 : 1;
    }
    if (overflowed) {
        if (g_pLog)
            g_pLog->Normal("*NETSERVER* Client %d (\"%s\") let more than %d messages pile up; dropped.", clientId,
                           GetPlayerName(), static_cast<int>(MAX_QUEUED));
        return 0;
    }
    // The level start goes ahead of everything else, as the client has to load the level before it
    // can report ready. Without a world it is left for a later Send.
    if (!levelStartSent && g_pGame && g_pGame->GetWorld() && !SendLevelStart(g_pGame->GetWorld()->GetFileName()))
        return 0;
    // The secure pass has to come before the other one: it erases agents that are gone from the
    // known list, and the non-secure pass treats a known agent that it cannot find as a reason to
    // drop the connection.
    if (!SendSecureMessages()) return 0;
    if (!SendNonSecureMessages()) return 0;
    SendScoreRecords();
    return 1;
}

// A second call in the same match does nothing and reports success; ResetMatchState arms it again.
int CNetServerClient::SendLevelStart(const char* level) {
    if (levelStartSent) return 1;
    levelStartSent = 1;
    const CPlayerProfile* profile = Profile();
    unsigned char buffer[CNetProtocol::DEFAULT_ROOM];
    // The two settings are scaled by a hundredth, so 75 is sent as 0.75. Without a player profile
    // the message carries 10.0, hour 6 and a time limit of 0.
    const int n = CNetProtocol::WriteLevelStart(level ? level : "", static_cast<float>(g_Config.viewDistance) * 0.01f,
                                                static_cast<float>(g_Config.treeDensity) * 0.01f,
                                                profile ? profile->gameTimeMultiplier : 10.0f,
                                                profile ? profile->firstDayHour : 6, g_pGame ? g_pGame->GetGameType() : 0,
                                                profile ? profile->timeLimit : 0, buffer, sizeof buffer);
    return Queue(securePipe, n, buffer);
}

// Goes straight into the secure pipe, past the event queues, so it neither waits for the client to
// be ready nor counts towards MAX_QUEUED.
int CNetServerClient::SendVoteState(const char* caller, const char* question, int required, int yes, int no,
                                    float secondsLeft) {
    unsigned char buffer[CNetProtocol::DEFAULT_ROOM];
    return Queue(securePipe,
                 CNetProtocol::WriteVoteState(caller, question, required, yes, no, secondsLeft, buffer, sizeof buffer),
                 buffer);
}

int CNetServerClient::SendMatchResults(const std::vector<CPlayerResult>& results) {
    // RESULTS_ROOM comes to 17590 bytes (1 + 33 * 533), hence a buffer on the heap instead of the
    // stack arrays used elsewhere.
    std::vector<unsigned char> buffer(RESULTS_ROOM);
    const int n = CNetProtocol::WriteMatchResults(results, buffer.data(), RESULTS_ROOM);
    if (!Queue(securePipe, n, buffer.data())) return 0;
    // Done only after the results are in the pipe; if that fails, the match state stays as it was
    // and the caller gets 0.
    ResetMatchState();
    return 1;
}

// Brings the connection back to where it was before the level start, so the next Send begins a new
// match and the client has to report ready and join again. The known agents are forgotten without
// sending removals, and the hunter pointer is dropped without touching the agent itself.
void CNetServerClient::ResetMatchState() {
    hunter = nullptr;
    ready = levelStartSent = levelLoaded = welcomeSent = 0;
    timeOfDayTime = matchTimeTime = 0.0;
    windChanged = 0;
    known.Clear();
    // The cached frame slots belong to the old list; the changed count makes MapFrameSlots work
    // them out again.
    ++knownChanges;
    agentsMatched = 0;
    animalEvents.clear();
    droppings.clear();
    animalSounds.clear();
    lookAts.clear();
    lookArounds.clear();
}

// The agents this connection's client does not know yet: their spawns.
int CNetServerClient::SendSpawns(unsigned char* buffer, int room) {
    // Both maps go by id: walked side by side, without a lookup per agent.
    std::size_t at = 0;
    // With 2 and 5 known and 2, 3 and 5 in the map, agent 3 stops at index 1, is spawned and
    // inserted there, and 5 is then found at index 2. The walk needs both sides in ascending order
    // of id.
    for (const auto& entry : *g_pGame->GetAgentMap()) {
        CAgent* agent = entry.second;
        while (at < known.Size() && known.ids[at] < entry.first) ++at;
        if (!agent || (at < known.Size() && known.ids[at] == entry.first)) continue;
        const int type = agent->GetType(1);
        int n = -1;
        if (type == AGENT_ANIMAL) {
            auto* animal = static_cast<CAnimal*>(agent);
            n = CNetProtocol::WriteAnimalSpawn(entry.first, animal->GetTypeName(), animal->GetGender(),
                                               animal->GetSizeFactor(), buffer, room);
        } else if (IsForeignHunter(type, entry.first)) {
            auto* other = static_cast<CHunter*>(agent);
            CNetProtocol::ItemNames names;
            CNetProtocol::ItemStates states;
            CNetProtocol::ItemLengths lengths;
            // The item states filled in here have to be released with FreeItemStates once the
            // message is written, before any return below.
            other->GetItemStates(names, states, lengths);
            const CHunterRecord* record = other->GetPlayerRecord();
            n = CNetProtocol::WriteHunterSpawn(entry.first, record ? record->name.c_str() : "",
                                               record ? record->model.c_str() : "", names, lengths, states,
                                               buffer, room);
            CNetProtocol::FreeItemStates(states);
        } else {
            // The client's own hunter and agents of other types never enter the known list, so no
            // states or removals are sent for them either.
            continue;
        }
        // An agent becomes known only once its spawn is in the pipe, so its states cannot go out
        // without one.
        if (!Queue(securePipe, n, buffer)) return 0;
        known.Insert(at, entry.first, type);
        ++knownChanges;
        // Steps over the entry just inserted, to keep the place right for the next, higher id.
        ++at;
    }
    return 1;
}

// The agents the client knows that are gone: their removals.
int CNetServerClient::SendRemovals(unsigned char* buffer, int room) {
    // The same side-by-side walk as in SendSpawns, this time led by the known list.
    const auto& agents = *g_pGame->GetAgentMap();
    auto living = agents.begin();
    for (std::size_t i = 0; i < known.Size();) {
        const int id = known.ids[i];
        while (living != agents.end() && living->first < id) ++living;
        // An id that is still in the map but has a null agent counts as gone.
        if (living != agents.end() && living->first == id && living->second) {
            ++i;
            continue;
        }
        // Zero means there is nothing to tell the client, as for a known hunter that has since
        // become its own; the entry is then just forgotten. A negative length from a failed write
        // still fails in Queue.
        int n = 0;
        const int type = known.types[i];
        if (type == AGENT_ANIMAL) n = CNetProtocol::WriteAnimalRemove(id, buffer, room);
        else if (IsForeignHunter(type, id)) n = CNetProtocol::WriteHunterRemove(id, buffer, room);
        if (n != 0 && !Queue(securePipe, n, buffer)) return 0;
        // The index is not moved on, because the next entry has slid into this place.
        known.Erase(i);
        ++knownChanges;
    }
    return 1;
}

// Sends in an order the client can follow: welcome, spawns, events, wind, removals, chat. Spawns
// come before the events that may name the new agents, and removals after the events that may name
// the old ones. Each queue is cleared once all of it is in the pipe; a failure returns 0 and the
// connection goes.
int CNetServerClient::SendSecureMessages() {
    unsigned char buffer[CNetProtocol::DEFAULT_ROOM];
    const int room = sizeof buffer;
    if (ready && g_pGame) {
        // Renewed on each pass, so hunter messages are shut out again whenever there is no world.
        levelLoaded = g_pGame->GetWorld() ? 1 : 0;
        if (levelLoaded && !welcomeSent) {
            welcomeSent = 1;
            const char* motd = g_pGameServer ? g_pGameServer->GetMOTD() : "";
            if (!Queue(securePipe, CNetProtocol::WriteWelcome(motd, buffer, room), buffer)) return 0;
        }
        // Spawns and removals follow from the agents and this connection's hunter: while neither
        // changed since they were last matched, there is nothing to send.
        CNetServer::CSendFrame* frame = server ? server->GetSendFrame() : nullptr;
        // The hunter is compared along with the version because it decides which hunters are
        // foreign. Without a frame there is no version to compare, so the lists are matched on
        // every call.
        const bool match = !frame || !agentsMatched || matchedVersion != frame->version || matchedHunter != hunter;
        if (match && !SendSpawns(buffer, room)) return 0;
        for (const CItemUseEvent& e : itemUses)
            if (!Queue(securePipe,
                       CNetProtocol::WriteHunterItemUse(e.hunterId, e.item, e.position, e.yaw, e.pitch, e.viewPosition,
                                                        e.viewDirection, buffer, room),
                       buffer))
                return 0;
        itemUses.clear();
        for (const CActionEvent& e : actions)
            if (!Queue(securePipe,
                       CNetProtocol::WriteHunterAction(e.hunterId, e.action, e.param, e.position, e.yaw, e.pitch,
                                                       buffer, room),
                       buffer))
                return 0;
        actions.clear();
        for (int id : knockOuts)
            if (!Queue(securePipe, CNetProtocol::WriteKnockOut(id, buffer, room), buffer)) return 0;
        knockOuts.clear();
        for (const CAnimalEvent& e : animalEvents) {
            // Kind 0 is a wound, any other kind a death; both messages carry the same values.
            const int n = e.kind == 0
                              ? CNetProtocol::WriteAnimalWound(e.animalId, e.hunterId, e.cause, e.value, buffer, room)
                              : CNetProtocol::WriteAnimalDeath(e.animalId, e.hunterId, e.cause, e.value, buffer, room);
            if (!Queue(securePipe, n, buffer)) return 0;
        }
        animalEvents.clear();
        for (int id : droppings)
            if (!Queue(securePipe, CNetProtocol::WriteAnimalDroppings(id, buffer, room), buffer)) return 0;
        droppings.clear();
        for (const CAnimalSoundEvent& e : animalSounds)
            if (!Queue(securePipe, CNetProtocol::WriteAnimalSound(e.animalId, e.sound, buffer, room), buffer)) return 0;
        animalSounds.clear();
        if (windChanged) {
            windChanged = 0;
            float w[7];
            g_pGame->GetWindState(&w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6]);
            if (!Queue(securePipe, CNetProtocol::WriteWindState(w, buffer, room), buffer)) return 0;
        }
        if (match && !SendRemovals(buffer, room)) return 0;
        agentsMatched = frame ? 1 : 0;
        if (frame) {
            matchedVersion = frame->version;
            matchedHunter = hunter;
        }
    }
    // Chat stands outside the ready block, so a client that is still loading gets it too.
    for (std::size_t i = 0; i < chatLines.size(); ++i)
        if (!Queue(securePipe, CNetProtocol::WriteChatLine(chatLines[i].c_str(), chatFlags[i] ? 1 : 0, buffer, room),
                   buffer))
            return 0;
    chatLines.clear();
    chatFlags.clear();
    return 1;
}

bool CNetServerClient::FarStateDue(double since, float lastDistance2, float span) {
    // The wait is 2 s and more (the ratio is 0..1, or NaN, which no wait exceeds): within
    // 2 s the root is not needed.
    if (!(since > 2.0)) return false;
    // Far agents are updated less often: last sent at a quarter of the span, the ratio is 0.25 and
    // the wait 2.75 s; at the full span or beyond it is 5 s. A span of 0 or less also gives 5 s.
    const float ratio = span > 0.0f ? std::clamp(std::sqrt(lastDistance2) / span, 0.0f, 1.0f) : 1.0f;
    return since > 2.0 + 3.0 * ratio;
}

namespace {
// Shared by all connections. Off, each known agent goes through the plain test in
// SendNonSecureMessages; it makes a difference only where the SSE2 code is built in.
bool g_sendShortcuts = true;

#if defined(__SSE2__)
// Of the known agents at..at+3, the bits (1 << k) of those whose state is due, and above them
// (1 << 4 + k) those left to the plain way: each lane works out the plain way's squared
// distances, root, ratio and waits in its order, and its comparisons (not sent yet, near the
// hunter own now or where last sent, or waited long enough for where it was last sent); a
// lane whose ratio is NaN, or that has no body here (it reads NaN), is left to the plain way.
// Every other one is surely not due.
unsigned MayBeDue(const CKnownAgents& known, std::size_t at, const int* slots, const CNetServer::CSendFrame& frame,
                  const float own[3], float r2, float span, double now) {
    // The frame's arrays have one place more than it has agents: the slot for an absent agent
    // points there and reads NaN. The caller has to make sure that at..at+3 are valid known
    // entries.
    const float *fx = frame.x.data(), *fy = frame.y.data(), *fz = frame.z.data();
    const int* s = slots + at;
    __m128 cx, cy, cz;
    // Slots of agents found in the frame rise with their ids, so 8, 9, 10, 11 can be loaded in one
    // go from 8, while 8, 9, 11, 12 have to be picked one by one.
    if (s[3] - s[0] == 3) {   // four agents side by side in the frame too
        cx = _mm_loadu_ps(fx + s[0]);
        cy = _mm_loadu_ps(fy + s[0]);
        cz = _mm_loadu_ps(fz + s[0]);
    } else {
        cx = _mm_setr_ps(fx[s[0]], fx[s[1]], fx[s[2]], fx[s[3]]);
        cy = _mm_setr_ps(fy[s[0]], fy[s[1]], fy[s[2]], fy[s[3]]);
        cz = _mm_setr_ps(fz[s[0]], fz[s[1]], fz[s[2]], fz[s[3]]);
    }
    const __m128 ox = _mm_set1_ps(own[0]), oy = _mm_set1_ps(own[1]), oz = _mm_set1_ps(own[2]);
    // Adds x, y and z in the same order as the plain distance, so rounding cannot make the two
    // disagree at the edge of the reach.
    auto distance2 = [&](__m128 x, __m128 y, __m128 z) {
        const __m128 dx = _mm_sub_ps(x, ox), dy = _mm_sub_ps(y, oy), dz = _mm_sub_ps(z, oz);
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    };
    const __m128 reach = _mm_set1_ps(r2);
    const __m128 last = distance2(_mm_loadu_ps(&known.x[at]), _mm_loadu_ps(&known.y[at]), _mm_loadu_ps(&known.z[at]));
    const __m128 nearNow = _mm_cmple_ps(distance2(cx, cy, cz), reach);
    const __m128 nearLast = _mm_cmple_ps(last, reach);
    // The comparison fills a lane with ones where sent is 0, so it can be joined with the float
    // comparisons as a mask.
    const __m128i unsent =
        _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&known.sent[at])), _mm_setzero_si128());
    // FarStateDue's ratio: the root over the span, held to 0..1 (1 without a span).
    __m128 ratio = _mm_set1_ps(1.0f);
    if (span > 0.0f)
        // Bound first, the quotient second: a NaN quotient stays NaN.
        ratio = _mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_setzero_ps(), _mm_div_ps(_mm_sqrt_ps(last), _mm_set1_ps(span))));
    const __m128 unsure = _mm_or_ps(_mm_cmpunord_ps(ratio, ratio), _mm_cmpunord_ps(cx, cx));
    const __m128 due = _mm_or_ps(_mm_or_ps(nearNow, nearLast), _mm_castsi128_ps(unsent));
    // The waits in doubles, as FarStateDue takes them: since > 2 and since > 2 + 3 ratio.
    const __m128 t = _mm_loadu_ps(&known.time[at]);
    // A register holds only two doubles, so the four lanes are tested in two halves, and the upper
    // pair is moved down before it is widened.
    const __m128d n = _mm_set1_pd(now), two = _mm_set1_pd(2.0), three = _mm_set1_pd(3.0);
    auto late = [&](__m128d time, __m128d r) {
        const __m128d since = _mm_sub_pd(n, time);
        const __m128d wait = _mm_add_pd(two, _mm_mul_pd(three, r));
        return _mm_movemask_pd(_mm_and_pd(_mm_cmpgt_pd(since, two), _mm_cmpgt_pd(since, wait)));
    };
    const int late01 = late(_mm_cvtps_pd(t), _mm_cvtps_pd(ratio));
    const int late23 = late(_mm_cvtps_pd(_mm_movehl_ps(t, t)), _mm_cvtps_pd(_mm_movehl_ps(ratio, ratio)));
    // With lanes 0 and 3 due and lane 2 unsure the result is 1 + 8 + (4 << 4) = 73.
    return static_cast<unsigned>(_mm_movemask_ps(due) | late01 | (late23 << 2) | (_mm_movemask_ps(unsure) << 4));
}
#endif
}  // namespace

void CNetServerClient::SetSendShortcuts(bool on) { g_sendShortcuts = on; }

// Finds each known agent's index in the frame once and keeps it until either the frame's version
// or the known list changes. With 2, 5 and 9 known and 2, 3 and 9 in the frame, the slots are 0, 3
// and 2, where 3 is the place for an absent agent.
void CNetServerClient::MapFrameSlots(const CNetServer::CSendFrame& frame) {
    if (slotsMapped && slotsVersion == frame.version && slotsChanges == knownChanges) return;
    // Both go by ascending id; a known agent not in the frame reads the NaN place after its last.
    const int none = static_cast<int>(frame.agents.size());
    frameSlots.resize(known.Size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < known.Size(); ++i) {
        while (at < frame.agents.size() && frame.agents[at].id < known.ids[i]) ++at;
        frameSlots[i] = at < frame.agents.size() && frame.agents[at].id == known.ids[i] ? static_cast<int>(at++) : none;
    }
    slotsMapped = 1;
    slotsVersion = frame.version;
    slotsChanges = knownChanges;
}

// Sends the states that are due, then the clock messages, then the look and selection events.
// Agents near the hunter are updated on each call, others after a wait, which keeps the traffic
// down.
int CNetServerClient::SendNonSecureMessages() {
    if (!ready || !g_pGame) return 1;
    unsigned char buffer[CNetProtocol::DEFAULT_ROOM];
    const int room = sizeof buffer;
    const double now = Now();
    // Near means within the view distance plus a margin of 100. Distances are compared as squares,
    // which saves the root for most agents.
    const float r = g_pGame->GetViewDistance() + 100.0f;
    const float r2 = r * r;
    float d = 20480.0f;
    if (const CFPSPhysics* physics = g_pGame->GetPhysics()) d = physics->Limits().xExtent + physics->Limits().zExtent;
    // Stays null without a hunter or its body. The distance lambda below reads it unchecked, so it
    // may be called only when it is set.
    const float* own = hunter && hunter->GetBody() ? hunter->GetBody()->GetPosition() : nullptr;
    // Collects the animals whose state goes out in this call. The known list is walked by
    // ascending id on every path, so the ids come out sorted, as the binary searches further down
    // need.
    sentAnimals.clear();
    auto dist2 = [own](const float* q) {
        const float dx = q[0] - own[0], dy = q[1] - own[1], dz = q[2] - own[2];
        return dx * dx + dy * dy + dz * dz;
    };
    // Known agent i's state if it is due (or, with due, known to be): 0 when the connection
    // must go (no such agent, or no body, or a full pipe). shared: its entry in the server's
    // frame, if there is one.
    auto sendIfDue = [&](std::size_t i, CAgent* agent, CNetServer::CSendFrame::CAgentEntry* shared, bool due) {
        CPhysicsBody* body = agent ? agent->GetBody() : nullptr;
        if (!body) return 0;
        const float* p = body->GetPosition();
        // Due: never sent, near the hunter now or when last sent, or else by time.
        if (!due && known.sent[i]) {
            // Without a place to measure from, each agent is sent again after 5 s.
            if (!own) {
                if (!(now - known.time[i] > 5.0)) return 1;
            } else if (!(dist2(p) <= r2)) {
                // The place last sent counts as well as the present one: an agent that has just
                // left the reach is sent once more, so the client does not keep it standing
                // nearby. After that its last place is far too, and only the wait applies.
                const float at[3] = {known.x[i], known.y[i], known.z[i]};
                const float last = dist2(at);
                if (!(last <= r2) && !FarStateDue(now - known.time[i], last, d)) return 1;
            }
        }
        known.time[i] = static_cast<float>(now);
        known.sent[i] = 1;
        known.x[i] = p[0];
        known.y[i] = p[1];
        known.z[i] = p[2];
        const int id = known.ids[i], type = known.types[i];
        // The known list holds only animals and foreign hunters, so one of the branches below sets
        // the length; otherwise the -1 would fail in Queue.
        int n = -1;
        const unsigned char* bytes = buffer;
        // A matching type marks the entry's bytes as written already, by this or another
        // connection in the same frame, and they are sent without building the message again.
        if (shared && shared->stateType == type) {
            n = shared->stateLength;
            bytes = shared->state;
        } else if (type == AGENT_ANIMAL) {
            auto* animal = static_cast<CAnimal*>(agent);
            n = CNetProtocol::WriteAnimalState(id, p, body->GetVelocity(), body->GetYaw(), body->GetPitch(),
                                               animal->GetCurrentAction(), buffer, room);
        } else if (type == AGENT_HUNTER) {
            n = CNetProtocol::WriteHunterState(id, p, body->GetVelocity(), body->GetYaw(), body->GetPitch(),
                                               static_cast<CHunter*>(agent)->GetMoveFlags(), buffer, room);
        }
        // Only a message built just now and short enough for the entry is kept; a longer one is
        // still sent, but each connection then writes it for itself.
        if (shared && bytes == buffer && n >= 0 && n <= CNetServer::CSendFrame::STATE_ROOM) {
            std::memcpy(shared->state, buffer, static_cast<std::size_t>(n));
            shared->stateLength = n;
            shared->stateType = type;
        }
        if (type == AGENT_ANIMAL) sentAnimals.push_back(id);
        return Queue(nonSecurePipe, n, bytes);
    };
    // Inside the server's Update the agents come from its frame, where each state message is
    // written once for every connection that sends it.
    if (CNetServer::CSendFrame* frame = server ? server->GetSendFrame() : nullptr) {
        MapFrameSlots(*frame);
        auto sendSlot = [&](std::size_t i, bool due) {
            // The slot one past the last agent gives no entry and so a null agent, and sendIfDue
            // answers that with 0, which drops the connection.
            const int slot = frameSlots[i];
            CNetServer::CSendFrame::CAgentEntry* shared =
                slot < static_cast<int>(frame->agents.size()) ? &frame->agents[static_cast<std::size_t>(slot)] : nullptr;
            return sendIfDue(i, shared ? shared->agent : nullptr, shared, due);
        };
        // Shared by both loops: the first takes groups of four and the second goes on from there.
        // With 10 known agents, 0 to 7 go in two groups and 8 and 9 singly; without the shortcut
        // all go singly.
        std::size_t i = 0;
#if defined(__SSE2__)
        if (g_sendShortcuts && own)
            for (; i + 4 <= known.Size(); i += 4) {
                const unsigned bits = MayBeDue(known, i, frameSlots.data(), *frame, own, r2, d, now);
                const unsigned unsure = bits >> 4;
                // Takes the lanes from the lowest bit up, which keeps the ids ascending. For a
                // result of 73, unsure is 4 and left is 13: lanes 0 and 3 are sent as due, and
                // lane 2 goes through the full test.
                for (unsigned left = (bits | unsure) & 15u; left; left &= left - 1) {
                    const unsigned k = static_cast<unsigned>(__builtin_ctz(left));
                    if (!sendSlot(i + k, !(unsure >> k & 1u))) return 0;
                }
            }
#endif
        for (; i < known.Size(); ++i)
            if (!sendSlot(i, false)) return 0;
    } else {
        // Without a frame the game's own agent map is walked beside the known list, and nothing is
        // shared with other connections.
        const auto& agents = *g_pGame->GetAgentMap();
        auto living = agents.begin();
        for (std::size_t i = 0; i < known.Size(); ++i) {
            while (living != agents.end() && living->first < known.ids[i]) ++living;
            CAgent* agent = living != agents.end() && living->first == known.ids[i] ? living->second : nullptr;
            if (!sendIfDue(i, agent, nullptr, false)) return 0;
        }
    }
    if (now - timeOfDayTime > 10.0) {
        timeOfDayTime = now;
        if (!Queue(nonSecurePipe,
                   CNetProtocol::WriteTimeOfDay(g_pGame->GetHour(), g_pGame->GetClockMinute(), g_pGame->GetClockSecond(),
                                                buffer, room),
                   buffer))
            return 0;
    }
    // The match time goes out every 5 s while hunt time is above 0 and this client has a hunter,
    // and four times a second otherwise.
    const double interval = g_pGame->GetHuntTime() > 0.0f && hunter ? 5.0 : 0.25;
    if (now - matchTimeTime > interval) {
        matchTimeTime = now;
        if (!Queue(nonSecurePipe, CNetProtocol::WriteMatchTime(g_pGame->GetHuntTime(), buffer, room), buffer)) return 0;
    }
    // A look goes out only for an animal whose state was sent in this same call. The others are
    // discarded with the clear below, not kept for later.
    for (const CLookAtEvent& e : lookAts)
        if (std::binary_search(sentAnimals.begin(), sentAnimals.end(), e.animalId) &&
            !Queue(nonSecurePipe, CNetProtocol::WriteAnimalLookAt(e.animalId, e.point, e.duration, buffer, room), buffer))
            return 0;
    lookAts.clear();
    for (int id : lookArounds)
        if (std::binary_search(sentAnimals.begin(), sentAnimals.end(), id) && !Queue(nonSecurePipe, CNetProtocol::WriteAnimalLookAround(id, buffer, room), buffer))
            return 0;
    lookArounds.clear();
    for (const CItemSelectEvent& e : itemSelections)
        if (!Queue(nonSecurePipe, CNetProtocol::WriteHunterSelectItem(e.hunterId, e.item, buffer, room), buffer))
            return 0;
    itemSelections.clear();
    return 1;
}

float CNetServerClient::GetScoreLatency() const { return scorePipe ? scorePipe->GetLatency() : 0.0f; }

// Moves the held records into the score list. It runs right before a datagram is built and before
// SendScoreRecords puts records directly, so several changes to one player between two datagrams
// cost a single insert.
void CNetServerClient::PutHeldScores() {
    if (!scorePipe || (heldChanged.empty() && !heldChange)) return;
    constexpr size_t kSize = CScoreRecord::SIZE;
    for (int i : heldChanged) {
        scorePipe->InsertItem(heldKeys[static_cast<size_t>(i)], &heldRecords[static_cast<size_t>(i) * kSize]);
        heldDirty[static_cast<size_t>(i)] = 0;
    }
    // Called once for the whole batch, after all the inserts.
    if (heldChange) scorePipe->MarkChanged();
    heldChanged.clear();
    heldChange = 0;
}

// Brings the score list up to the server's current version by the cheapest way that fits: nothing
// if it is current, the changed records if it is one version behind with the same keys, or else
// all records plus deletions. It returns nothing, so a failure here does not drop the connection.
void CNetServerClient::SendScoreRecords() {
    if (!scorePipe || !server) return;
    const CNetServer::ScoreMap& scores = server->GetScoreMap();
    const std::vector<unsigned char>& written = server->GetScoreBytes();
    const std::vector<int>& keys = server->GetScoreKeys();
    const unsigned int version = server->GetScoreVersion();
    // Put into a list that still holds just the keys last put, the records of the version put
    // are already there: from it, only the records of the next one that changed need putting
    // (putting the same bytes changes nothing), and none is to be deleted.
    const bool whole = !scoresPut || static_cast<std::size_t>(scorePipe->GetNumberOfItems()) != keys.size();
    if (!whole && scoreVersionPut == version) return;
    // The server's change list covers only the latest step: from version 7 to 8 it is enough, from
    // 7 to 9 the changes of 8 would be missing, so everything is put.
    const bool changesOnly = !whole && scoreVersionPut + 1 == version && !server->GetScoreKeysChanged();
    // The records as the server wrote them, with this player's own one marked: the byte
    // after the id and the name.
    constexpr size_t kOwnPlayerByte = 4 + sizeof(CScoreRecord::name);
    constexpr size_t kSize = CScoreRecord::SIZE;
    unsigned char bytes[kSize];
    // Writes into the one buffer above, so its result has to be used before the next call.
    auto mark = [&](size_t i) {
        std::memcpy(bytes, &written[i * kSize], kSize);
        bytes[kOwnPlayerByte] = keys[i] == clientId ? 1 : 0;
    };
    if (changesOnly && heldKeys == keys) {
        // Held back until the list is read or sent, each as a put would change the list.
        for (int c : server->GetScoreChanges()) {
            const size_t i = static_cast<size_t>(c);
            mark(i);
            unsigned char* held = &heldRecords[i * kSize];
            // A record can be listed as changed and still be the same for this client; it then
            // needs no insert.
            if (std::memcmp(held, bytes, kSize) == 0) continue;
            std::memcpy(held, bytes, kSize);
            // The index is noted once however often the record changes before the next datagram;
            // the held copy has the latest bytes.
            if (!heldDirty[i]) heldChanged.push_back(c);
            heldDirty[i] = 1;
            heldChange = 1;
        }
    } else {
        // Older held records go in first. Left for later, they would overwrite the newer ones put
        // below.
        PutHeldScores();
        auto put = [&](size_t i) {
            mark(i);
            scorePipe->InsertItem(keys[i], bytes);
        };
        if (changesOnly) {
            for (int i : server->GetScoreChanges()) put(static_cast<size_t>(i));
        } else {
            for (size_t i = 0; i < keys.size(); ++i) put(i);
            // Removes players that the server no longer lists. The walk relies on GetNextItem
            // going on from a key whose item was just deleted.
            int key = 0;
            for (const unsigned char* item = scorePipe->GetFirstItem(&key); item; item = scorePipe->GetNextItem(&key))
                if (!scores.count(key)) scorePipe->DeleteItem(key);
        }
        // What the list holds now, in the order of the keys.
        heldKeys = keys;
        heldRecords.resize(keys.size() * kSize);
        heldDirty.assign(keys.size(), 0);
        for (size_t i = 0; i < keys.size(); ++i) {
            const unsigned char* item = scorePipe->ReadItem(keys[i]);
            if (item) std::memcpy(&heldRecords[i * kSize], item, kSize);
            else heldKeys.clear();   // not all there (a full list): nothing is held back
        }
    }
    // Noted last, once the list or the held copy has this version's records.
    scoresPut = 1;
    scoreVersionPut = version;
}
