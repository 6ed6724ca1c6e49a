// The client's two receive dispatchers: every message from the server is decoded, checked
// against the client's state and world, and applied. A message that fails a check is a bad
// packet with its numbered debug line; the rest of its record is dropped, unless the message
// was whole and only its target already gone.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "engine/Log.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"
#include "net/NetClient.h"
#include "net/NetPipe.h"
#include "net/NetProtocol.h"
#include "session/GameClient.h"
#include "ui/UserInterface.h"

namespace {
constexpr int HIT_AREA_NONE = 12;   // a hit without a hit position: the knock-out of a hunter

// The number is text because some checks carry a letter, such as 10a and 10b. Each tells which
// check failed.
void BadLine(const char* number) {
    if (g_pLog) g_pLog->Debug("*NETCLIENT* bad packet received (#%s)", number);
}

// Logs the id from the message next to what it mapped to; a local id of -1 means the map had no
// entry.
void BadLineIds(const char* number, int rid, int lid) {
    if (g_pLog) g_pLog->Debug("*NETCLIENT* bad packet received (#%s) (rid %d, lid %d)", number, rid, lid);
}

bool Finite(float v) { return std::isfinite(v); }
bool Finite3(const float v[3]) { return Finite(v[0]) && Finite(v[1]) && Finite(v[2]); }

// Finds an agent and confirms its type, which is what makes the casts in AnimalAt and HunterAt
// valid. A negative id gives null, so the -1 of a failed lookup may be passed in.
CAgent* AgentOfType(int localId, int type) {
    if (localId < 0 || !g_pGame) return nullptr;
    CAgent* agent = g_pGame->GetAgent(localId);
    return agent && agent->GetType(1) == type ? agent : nullptr;
}

CAnimal* AnimalAt(int localId) { return static_cast<CAnimal*>(AgentOfType(localId, AGENT_ANIMAL)); }
CHunter* HunterAt(int localId) { return static_cast<CHunter*>(AgentOfType(localId, AGENT_HUNTER)); }

// The game client's hunter, not the member that SendJoinRequest sets.
CHunter* LocalHunter() { return g_pGameClient ? g_pGameClient->GetLocalHunter() : nullptr; }

// A null velocity keeps the one the body has, for messages that carry none. An agent without a
// body is left where it is, and the message still counts as applied.
void PlaceBody(CAgent* agent, const float position[3], const float* velocity, float yaw, float pitch) {
    CPhysicsBody* body = agent->GetBody();
    if (!body) return;
    body->SetPosition(position);
    if (velocity) body->SetVelocity(velocity);
    body->SetYaw(yaw);
    body->SetPitch(pitch);
}

void Fatal() {
    if (g_pLog) g_pLog->Debug("*NETCLIENT* Client disconnected by error (secure)");
}
}  // namespace

// Walks every waiting record. A record holds one or more messages end to end, and the bytes each
// handler reports as used lead to the next header. Returns 0 only on a fatal error, which also
// leaves the remaining records unread.
int CNetClient::ProcessSecureMessages() {
    if (!pipes.secure) return 1;
    int bad = 0;
    const int count = pipes.secure->GetIncomingCount();
    for (int r = 0; r < count; ++r) {
        int length = 0;
        const unsigned char* record = pipes.secure->GetIncoming(r, &length, nullptr);
        // An empty record counts as bad but does not stop the records after it.
        if (length <= 0) {
            BadLine("1");
            ++bad;
            continue;
        }
        int at = 0;
        while (at < length) {
            int category = 0, id = 0;
            // Without a readable header the length of this message is unknown, so nothing after it
            // in the record can be found.
            if (CNetProtocol::ReadHeader(record + at, length - at, &category, &id) < 0) {
                BadLine("2");
                ++bad;
                break;
            }
            int used = 0;
            const int result = DispatchSecure(category, id, record + at, length - at, &used);
            if (result == FATAL) {
                Fatal();
                return 0;
            }
            // The message was read whole and its size is known, so the walk steps over it and goes
            // on, though it still adds to the bad count.
            if (result == STALE && used > 0) {
                ++bad;
                at += used;
                continue;
            }
            // A used count of zero would keep the loop on the same message for ever, so it ends
            // the record just as a bad result does.
            if (result != HANDLED || used <= 0) {
                ++bad;
                break;
            }
            at += used;
        }
    }
    if (bad && g_pLog) g_pLog->Debug("*NETCLIENT* bad %d packet(s) received (secure)", bad);
    pipes.secure->ClearIncoming();
    return 1;
}

// Session and chat messages are taken at any time. Animal and hunter messages need readySent,
// since they act on agents in a loaded level.
int CNetClient::DispatchSecure(int category, int id, const unsigned char* data, int length, int* used) {
    switch (category) {
    case CNetProtocol::CAT_SESSION:
        return SessionMessage(id, data, length, used);
    case CNetProtocol::CAT_ANIMAL:
        if (!readySent) {
            BadLine("22");
            return BAD;
        }
        return AnimalMessage(id, data, length, used);
    case CNetProtocol::CAT_HUNTER:
        if (!readySent) {
            BadLine("37");
            return BAD;
        }
        return HunterMessage(id, data, length, used);
    case CNetProtocol::CAT_CHAT: {
        // Chat has a single message id.
        if (id != 1) {
            BadLine("39");
            return BAD;
        }
        char text[256];
        int flag = 0;
        const int n = CNetProtocol::ReadChatLine(data, length, text, &flag);
        if (n < 0) {
            BadLine("38");
            return BAD;
        }
        if (g_pGameClient) g_pGameClient->ShowMessage(text, flag != 0);
        *used = n;
        return HANDLED;
    }
    default:
        BadLine("40");
        return BAD;
    }
}

// Handles the messages that steer the session: level start, wind, match results, welcome, refusal
// and votes. *used is set only when a message is accepted, so a failed one gives the walk no
// length to go on with.
int CNetClient::SessionMessage(int id, const unsigned char* data, int length, int* used) {
    switch (id) {
    case 1: {
        char level[256];
        float view = 0, trees = 0, scale = 0;
        int hour = 0, type = 0, limit = 0;
        const int n = CNetProtocol::ReadLevelStart(data, length, level, &view, &trees, &scale, &hour, &type, &limit);
        if (n < 0) {
            BadLine("3");
            return BAD;
        }
        // An unknown game type ends the session instead of costing one record, because the level
        // cannot be played without it.
        if (type < 1 || type > 3) return FATAL;
        if (g_pGame) g_pGame->SetGameType(type);
        timeLimit = limit;
        CUserInterface* ui = g_pGame ? g_pGame->GetInterface() : nullptr;
        if (!ui) return FATAL;
        const float values[3] = {view, trees, scale};
        // A refused load is reported to the game client and is not fatal here; the message still
        // counts as handled.
        if (!ui->RequestLevelLoad(level, values, hour) && g_pGameClient) g_pGameClient->SetLevelRequestFailed();
        *used = n;
        return HANDLED;
    }
    case 2: {
        float w[7];
        const int n = CNetProtocol::ReadWindState(data, length, w);
        // Starts from the decoding result, so w is not looked at when the read failed and may have
        // left it unset.
        bool finite = n >= 0;
        for (int i = 0; finite && i < 7; ++i) finite = Finite(w[i]);
        if (!finite) {
            BadLine("4");
            return BAD;
        }
        if (g_pGame) g_pGame->SetWindState(w[0], w[1], w[2], w[3], w[4], w[5], w[6]);
        *used = n;
        return HANDLED;
    }
    case 4: {
        std::vector<CPlayerResult> results;
        const int n = CNetProtocol::ReadMatchResults(data, length, results);
        if (n < 0) {
            BadLine("5");
            return BAD;
        }
        // The reset also clears readySent, so animal and hunter messages that follow are rejected
        // until SendReady is called again.
        if (!ResetForNewMatch(results)) return FATAL;
        *used = n;
        return HANDLED;
    }
    case 5: {
        char motd[256];
        const int n = CNetProtocol::ReadWelcome(data, length, motd);
        if (n < 0) {
            BadLine("6");
            return BAD;
        }
        // Copies all 256 bytes whatever the text length, so the game's buffer must be at least
        // that large.
        if (g_pGame) std::memcpy(g_pGame->GetMOTD(), motd, sizeof motd);
        // Together with a hunter set by SendJoinRequest, this lets the queued game events go out.
        welcomed = 1;
        *used = n;
        return HANDLED;
    }
    case 7: {
        const int n = CNetProtocol::ReadRefused(data, length);
        if (n < 0) {
            BadLine("600");
            return BAD;
        }
        if (g_pGameClient) g_pGameClient->SetRefusedFlag();
        *used = n;
        return HANDLED;
    }
    case 8: {
        char caller[256], question[256];
        int required = 0, yes = 0, no = 0;
        float left = 0;
        const int n = CNetProtocol::ReadVoteState(data, length, caller, question, &required, &yes, &no, &left);
        // The remaining time is the one float in the message, hence the one value tested for NaN
        // or infinity.
        if (n < 0 || !Finite(left)) {
            BadLine("1130");
            return BAD;
        }
        if (g_pGameClient) g_pGameClient->SetVoteState(caller, question, required, yes, no, left);
        *used = n;
        return HANDLED;
    }
    default:
        BadLine("7");
        return BAD;
    }
}

// Every animal message names its animal by the server's id. The spawn adds the map entry, the
// removal takes it out, and the others look it up and leave it in place.
int CNetClient::AnimalMessage(int id, const unsigned char* data, int length, int* used) {
    switch (id) {
    case 1: {
        int rid = 0, gender = 0;
        char profile[256];
        float size = 0;
        const int n = CNetProtocol::ReadAnimalSpawn(data, length, &rid, profile, &gender, &size);
        // A drawn size factor may be exactly 0 (the smallest of its kind); a negative one would
        // make the copy draw a size of its own.
        if (n < 0 || (gender != 0 && gender != 1) || !Finite(size) || size < 0.0f) {
            BadLine("8");
            return BAD;
        }
        // A second spawn of one server id replaces the first copy instead of orphaning it.
        const int old = MapRemoteId(rid, 1);
        // The lookup above has already erased the old entry, so the map does not point at the
        // removed copy while the new one is made.
        if (old >= 0 && g_pGame) g_pGame->RemoveAgent(old);
        CAnimal* animal = g_pGame ? g_pGame->SpawnRemoteAnimal(rid, profile, gender, size) : nullptr;
        if (!animal) return FATAL;
        // Later messages reach the copy only through this entry: if server id 41 spawns as local
        // agent 6, a wound for 41 acts on agent 6.
        idMap[rid] = animal->GetId();
        *used = n;
        return HANDLED;
    }
    case 2: {
        int rid = 0;
        const int n = CNetProtocol::ReadAnimalRemove(data, length, &rid);
        if (n < 0) {
            BadLine("9");
            return BAD;
        }
        // Erased before the agent is removed, so the id is forgotten even when the agent turns out
        // to be gone.
        const int lid = MapRemoteId(rid, 1);
        // An id that was never mapped, or was already erased, is a bad message and costs the rest
        // of the record, unlike the missing agent below.
        if (lid < 0) {
            BadLineIds("10b", rid, lid);
            return BAD;
        }
        if (!g_pGame || !g_pGame->RemoveAgent(lid)) {
            // Taking a trophy removes the animal here with the relayed action, before the
            // server's removal arrives in the same record as what follows it.
            BadLineIds("10a", rid, lid);
            *used = n;
            // *used is already set, which lets the caller step over this message.
            return STALE;
        }
        *used = n;
        return HANDLED;
    }
    case 3:
    case 4: {
        // Death and wound carry the same fields and pass the same checks, so they share one path;
        // only the reader, the debug numbers and the final call differ.
        const bool death = id == 3;
        int rid = 0, killer = 0, cause = 0;
        float value = 0;
        const int n = death ? CNetProtocol::ReadAnimalDeath(data, length, &rid, &killer, &cause, &value)
                            : CNetProtocol::ReadAnimalWound(data, length, &rid, &killer, &cause, &value);
        // cause is a hit area, and 12, a hit without a position, is the highest one accepted.
        if (n < 0 || cause < 0 || cause > HIT_AREA_NONE) {
            BadLine(death ? "11" : "16");
            return BAD;
        }
        int killerId = -1;
        // A negative shooter id means this client's own hunter, which needs no entry in the map.
        // Any other id is a server id and has to be translated.
        if (killer >= 0) {
            killerId = MapRemoteId(killer, 0);
            if (killerId < 0) {
                BadLine(death ? "12" : "17");
                return BAD;
            }
        } else {
            CHunter* local = LocalHunter();
            if (!local) {
                BadLine(death ? "13" : "18");
                return BAD;
            }
            killerId = local->GetId();
        }
        // The entry is kept even for a death, because the server's removal message for the body
        // still has to find it.
        const int lid = MapRemoteId(rid, 0);
        if (lid < 0) {
            BadLine(death ? "14" : "19");
            return BAD;
        }
        CAnimal* animal = AnimalAt(lid);
        if (!animal) {
            BadLine(death ? "15" : "20");
            return BAD;
        }
        // A death takes effect at once, while a wound hands the same values to ScheduleDeath.
        if (death) animal->Die(cause, value, killerId);
        else animal->ScheduleDeath(cause, value, killerId);
        *used = n;
        return HANDLED;
    }
    case 8:
    case 9: {
        // Droppings carry nothing but the animal's id, so kind keeps its 0 and is tested only for
        // a sound.
        const bool sound = id == 9;
        int rid = 0, kind = 0;
        const int n = sound ? CNetProtocol::ReadAnimalSound(data, length, &rid, &kind)
                            : CNetProtocol::ReadAnimalDroppings(data, length, &rid);
        if (n < 0 || (sound && kind != 0 && kind != 1)) {
            BadLine(sound ? "103" : "100");
            return BAD;
        }
        const int lid = MapRemoteId(rid, 0);
        if (lid < 0) {
            BadLine(sound ? "104" : "101");
            return BAD;
        }
        CAnimal* animal = AnimalAt(lid);
        if (!animal) {
            BadLine(sound ? "105" : "102");
            return BAD;
        }
        if (sound) animal->PlayVoice(kind);
        else animal->StartDroppings();
        *used = n;
        return HANDLED;
    }
    default:
        BadLine("21");
        return BAD;
    }
}

// Applies hunters' spawns, removals, knock-outs, item uses and actions. Values are checked and ids
// translated before the hunter is touched, so most rejected messages change nothing; an action the
// hunter itself refuses comes after its body was moved.
int CNetClient::HunterMessage(int id, const unsigned char* data, int length, int* used) {
    switch (id) {
    case 1: {
        int rid = 0;
        char name[256], first[256];
        CNetProtocol::ItemNames names;
        CNetProtocol::ItemLengths lengths;
        CNetProtocol::ItemStates states;
        const int n = CNetProtocol::ReadHunterSpawn(data, length, &rid, name, first, names, lengths, states);
        if (n < 0) {
            BadLine("23");
            return BAD;
        }
        const int old = MapRemoteId(rid, 1);
        // A repeated spawn replaces the earlier copy, as it does for animals.
        if (old >= 0 && g_pGame) g_pGame->RemoveAgent(old);
        CHunter* copy = g_pGame ? g_pGame->SpawnRemoteHunter(-1, rid, name, first, names, lengths, states, nullptr)
                                : nullptr;
        // The spawn copies what it needs of the states; the blocks stay the reader's.
        CNetProtocol::FreeItemStates(states);
        // Tested after the blocks are freed, so a failed spawn does not leak them.
        if (!copy) return FATAL;
        idMap[rid] = copy->GetId();
        *used = n;
        return HANDLED;
    }
    case 2: {
        int rid = 0;
        const int n = CNetProtocol::ReadHunterRemove(data, length, &rid);
        if (n < 0) {
            BadLine("24a");
            return BAD;
        }
        const int lid = MapRemoteId(rid, 1);
        if (lid < 0) {
            BadLineIds("24c", rid, lid);
            return BAD;
        }
        // Unlike the removal of an animal, a hunter that is already gone is a bad message, and the
        // rest of the record is dropped.
        if (!g_pGame || !g_pGame->RemoveAgent(lid)) {
            BadLineIds("24b", rid, lid);
            return BAD;
        }
        *used = n;
        return HANDLED;
    }
    case 3: {
        int rid = 0;
        const int n = CNetProtocol::ReadKnockOut(data, length, &rid);
        if (n < 0) {
            BadLine("25");
            return BAD;
        }
        CHunter* local = LocalHunter();
        int lid = -1;
        // A negative id knocks out this client's own hunter. If there is none, lid stays -1,
        // HunterAt returns null and the message is rejected below.
        if (rid < 0) {
            lid = local ? local->GetId() : -1;
        } else {
            lid = MapRemoteId(rid, 0);
            if (lid < 0) {
                BadLineIds("26", rid, lid);
                return BAD;
            }
        }
        // Only a hunter can be knocked out: a hit of area 12 without a position on anything
        // else has no meaning.
        CHunter* target = HunterAt(lid);
        if (!target) {
            if (g_pLog)
                g_pLog->Debug("*NETCLIENT* bad packet received (#27) (%s) (agid %d)",
                              local ? "has a local hunter" : "no local hunter", lid);
            return BAD;
        }
        // There is no position, distance or shooter; the largest float as energy stands in for a
        // measured hit.
        target->Hit(nullptr, FLT_MAX, 0.0f, nullptr, HIT_AREA_NONE);
        *used = n;
        return HANDLED;
    }
    case 4: {
        int rid = 0, item = 0;
        float position[3], yaw = 0, pitch = 0, viewPosition[3], viewDirection[3];
        const int n = CNetProtocol::ReadHunterItemUse(data, length, &rid, &item, position, &yaw, &pitch, viewPosition,
                                                      viewDirection);
        // One NaN or infinite coordinate would spread through the body and the view, so all of
        // them are tested before any is applied.
        if (n < 0 || !Finite3(position) || !Finite(yaw) || !Finite(pitch) || !Finite3(viewPosition) ||
            !Finite3(viewDirection)) {
            BadLine("28");
            return BAD;
        }
        const int lid = MapRemoteId(rid, 0);
        if (lid < 0) {
            BadLine("31");
            return BAD;
        }
        CHunter* h = HunterAt(lid);
        if (!h) {
            BadLine("30");
            return BAD;
        }
        // Valid indexes end one below the count: with 5 selectable items, 5 is already out of
        // range.
        if (item >= h->GetSelectableItemCount()) {
            BadLine("29");
            return BAD;
        }
        // Body and view are set before the item is used, so that the use starts from where the
        // sender stood and looked and not from this copy's last known place.
        PlaceBody(h, position, nullptr, yaw, pitch);
        h->SetViewPosition(viewPosition[0], viewPosition[1], viewPosition[2]);
        h->SetViewDirection(viewDirection[0], viewDirection[1], viewDirection[2]);
        h->RemoteUseItem(item);
        *used = n;
        return HANDLED;
    }
    case 5: {
        int rid = 0, action = 0, param = 0;
        float position[3], yaw = 0, pitch = 0;
        const int n = CNetProtocol::ReadHunterAction(data, length, &rid, &action, &param, position, &yaw, &pitch);
        if (n < 0 || !Finite3(position) || !Finite(yaw) || !Finite(pitch)) {
            BadLine("32");
            return BAD;
        }
        const int lid = MapRemoteId(rid, 0);
        if (lid < 0) {
            BadLine("35");
            return BAD;
        }
        CHunter* h = HunterAt(lid);
        if (!h) {
            BadLine("34");
            return BAD;
        }
        // Action 0 takes an animal as its parameter, sent as a server id and translated here: if
        // 41 maps to 6, RemoteDoAction gets 6. The parameters of other actions pass unchanged.
        if (action == 0) {
            const int animal = MapRemoteId(param, 0);
            if (animal < 0) {
                if (g_pLog)
                    g_pLog->Debug("*NETCLIENT* bad packet received (#33a) eHunterAction = %d, nAuxParam = %d", action,
                                  param);
                return BAD;
            }
            param = animal;
        }
        // The hunter is moved first, so the action happens at the sender's position.
        PlaceBody(h, position, nullptr, yaw, pitch);
        // The hunter may refuse the action; the line logged then shows the translated parameter
        // for action 0.
        if (!h->RemoteDoAction(action, param)) {
            if (g_pLog)
                g_pLog->Debug("*NETCLIENT* bad packet received (#33b) eHunterAction = %d, nAuxParam = %d", action,
                              param);
            return BAD;
        }
        *used = n;
        return HANDLED;
    }
    default:
        BadLine("36");
        return BAD;
    }
}

// Walks records as the secure version does, but has no fatal outcome: bad input costs at most the
// rest of its record, and the result is 1 in every case.
int CNetClient::ProcessNonSecureMessages() {
    if (!pipes.nonSecure) return 1;
    int bad = 0;
    const int count = pipes.nonSecure->GetIncomingCount();
    for (int r = 0; r < count; ++r) {
        int length = 0;
        const unsigned char* record = pipes.nonSecure->GetIncoming(r, &length, nullptr);
        if (length <= 0) {
            BadLine("41a");
            ++bad;
            continue;
        }
        int at = 0;
        while (at < length) {
            int category = 0, id = 0;
            if (CNetProtocol::ReadHeader(record + at, length - at, &category, &id) < 0) {
                BadLine("41b");
                ++bad;
                break;
            }
            int used = 0;
            // No handler on this channel returns STALE, so anything but HANDLED ends the record.
            if (DispatchNonSecure(category, id, record + at, length - at, &used) != HANDLED || used <= 0) {
                ++bad;
                break;
            }
            at += used;
        }
    }
    if (bad && g_pLog) g_pLog->Debug("*NETCLIENT* bad %d packet(s) received (non-secure)", bad);
    pipes.nonSecure->ClearIncoming();
    return 1;
}

// Applies the state updates: time, animal movement and looks, hunter movement and selected items.
// Ids are numbered within a category, so 6 is the match time, a look at a point or a hunter's
// state depending on it.
int CNetClient::DispatchNonSecure(int category, int id, const unsigned char* data, int length, int* used) {
    // Nothing on this channel is taken before SendReady, session messages included. The number
    // logged depends on the category.
    if (!readySent) {
        BadLine(category == 0 ? "46" : category == 1 ? "57" : category == 2 ? "67" : "66");
        return BAD;
    }
    if (category == CNetProtocol::CAT_SESSION) {
        if (id == 3) {
            int hour = 0, minute = 0;
            float second = 0;
            const int n = CNetProtocol::ReadTimeOfDay(data, length, &hour, &minute, &second);
            if (n < 0) {
                BadLine("42");
                return BAD;
            }
            // The range check is left to SetTimeOfDay: a time it refuses makes the message bad.
            if (!g_pGame || !g_pGame->SetTimeOfDay(hour, minute, second)) {
                BadLine("43");
                return BAD;
            }
            *used = n;
            return HANDLED;
        }
        if (id == 6) {
            float seconds = 0;
            const int n = CNetProtocol::ReadMatchTime(data, length, &seconds);
            if (n < 0 || !Finite(seconds)) {
                BadLine("44");
                return BAD;
            }
            if (g_pGame) g_pGame->SetMatchTime(seconds);
            *used = n;
            return HANDLED;
        }
        BadLine("45");
        return BAD;
    }
    if (category == CNetProtocol::CAT_ANIMAL) {
        if (id == 5) {
            int rid = 0, action = 0;
            float position[3], velocity[3], yaw = 0, pitch = 0;
            const int n = CNetProtocol::ReadAnimalState(data, length, &rid, position, velocity, &yaw, &pitch, &action);
            // The action byte holds 0..12 or 13, "none" (fish, ducks, and birds between swoops
            // have no current action); anything above names no action at all.
            if (n < 0 || !Finite3(position) || !Finite3(velocity) || !Finite(yaw) || !Finite(pitch) ||
                action < 0 || action > ANIMAL_ACTION_COUNT) {
                BadLine("47");
                return BAD;
            }
            const int lid = MapRemoteId(rid, 0);
            if (lid < 0) {
                if (g_pLog) g_pLog->Debug("*NETCLIENT* bad packet received (#49) (rid %d)", rid);
                return BAD;
            }
            // The id may map to an agent of another type, so the type is confirmed before the body
            // is moved.
            CAnimal* animal = AnimalAt(lid);
            if (!animal) {
                BadLineIds("48", rid, lid);
                return BAD;
            }
            // The copy's own SetAction takes what it can play: a fish or a duck only its death,
            // an animal any action 0..11, with or without an animation for it.
            PlaceBody(animal, position, velocity, yaw, pitch);
            animal->SetAction(action);
            *used = n;
            return HANDLED;
        }
        if (id == 6 || id == 7) {
            const bool lookAt = id == 6;
            int rid = 0;
            float point[3] = {0, 0, 0}, duration = 0;
            const int n = lookAt ? CNetProtocol::ReadAnimalLookAt(data, length, &rid, point, &duration)
                                 : CNetProtocol::ReadAnimalLookAround(data, length, &rid);
            // A look around carries no point or duration; both keep their zeros and pass the test.
            if (n < 0 || !Finite3(point) || !Finite(duration)) {
                BadLine(lookAt ? "50" : "53");
                return BAD;
            }
            const int lid = MapRemoteId(rid, 0);
            if (lid < 0) {
                BadLine(lookAt ? "52" : "55");
                return BAD;
            }
            CAnimal* animal = AnimalAt(lid);
            if (!animal) {
                BadLine(lookAt ? "51" : "54");
                return BAD;
            }
            // Only the look at a point has a target and a time; the other just starts the animal
            // looking about.
            if (lookAt) animal->SetLookAtTarget(point, duration);
            else animal->StartLookAround();
            *used = n;
            return HANDLED;
        }
        BadLine("56");
        return BAD;
    }
    if (category == CNetProtocol::CAT_HUNTER) {
        if (id == 6) {
            int rid = 0, flags = 0;
            float position[3], velocity[3], yaw = 0, pitch = 0;
            const int n = CNetProtocol::ReadHunterState(data, length, &rid, position, velocity, &yaw, &pitch, &flags);
            // The flags are whole numbers and need no such test.
            if (n < 0 || !Finite3(position) || !Finite3(velocity) || !Finite(yaw) || !Finite(pitch)) {
                BadLine("58");
                return BAD;
            }
            const int lid = MapRemoteId(rid, 0);
            if (lid < 0) {
                BadLine("60");
                return BAD;
            }
            CHunter* h = HunterAt(lid);
            if (!h) {
                BadLine("59");
                return BAD;
            }
            // This message carries a velocity, so the copy gets a new one, where an item use or
            // action leaves it alone.
            PlaceBody(h, position, velocity, yaw, pitch);
            // Only the low 16 bits of the flags are kept.
            h->SetMoveFlags(static_cast<unsigned short>(flags));
            *used = n;
            return HANDLED;
        }
        if (id == 7) {
            int rid = 0, item = 0;
            const int n = CNetProtocol::ReadHunterSelectItem(data, length, &rid, &item);
            if (n < 0) {
                BadLine("61");
                return BAD;
            }
            const int lid = MapRemoteId(rid, 0);
            if (lid < 0) {
                BadLine("64");
                return BAD;
            }
            CHunter* h = HunterAt(lid);
            if (!h) {
                BadLine("63");
                return BAD;
            }
            // The same upper limit as for an item use, checked against this copy's own list of
            // items.
            if (item >= h->GetSelectableItemCount()) {
                BadLine("62");
                return BAD;
            }
            h->SelectItem(item);
            *used = n;
            return HANDLED;
        }
        BadLine("65");
        return BAD;
    }
    // Reached for a category other than session, animal or hunter; chat is not accepted on this
    // channel.
    BadLine("66");
    return BAD;
}
