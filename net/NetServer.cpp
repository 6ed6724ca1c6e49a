/*
 * Runs the server side of a match over client connections that it owns as raw pointers in a map
 * keyed by id. Receive lets the connections read their input, counts those with hunters and
 * rebuilds the score records; Update settles the kick vote, builds the shared send frame and has
 * the connections send. A connection whose receive or send fails is removed, so walks that may
 * remove one use copied ids or collect the failures first. Score bytes and their change list are
 * made on demand from the records. A listen server's host has no connection and is handled beside
 * the walks.
 */
#include "net/NetServer.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include "agents/Hunter.h"
#include "data/Database.h"
#include "data/PlayerProfile.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/NetPipeList.h"
#include "engine/OrvelNetServer.h"
#include "engine/OrvelWorld.h"
#include "engine/Strings.h"
#include "engine/Systems.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"
#include "net/ConnectRequest.h"
#include "net/NetServerClient.h"
#include "session/GameClient.h"

// A plain function pointer, which a lambda without captures converts to. WriteEndOfMatchLog calls
// through it, so assigning another function changes the time shown.
std::time_t (*CNetServer::clock)() = [] { return std::time(nullptr); };

namespace {
const char* const RULE = "-------------------------------------------------------------------------";

// Null becomes an empty string, and a longer text keeps its first MAX_TEXT bytes: 300 are cut to
// 255.
std::string Cut(const char* text) {
    std::string s = text ? text : "";
    if (s.size() > static_cast<std::size_t>(CNetServer::MAX_TEXT)) s.resize(CNetServer::MAX_TEXT);
    return s;
}

// The pointer refers to the profile's own string, so use or copy it before the name can change.
// Without a game, database or profile it is empty rather than null, so callers can print it
// directly.
const char* HostName() {
    const CPlayerProfile* profile = g_pGame && g_pGame->GetDatabase() ? g_pGame->GetDatabase()->GetPlayerProfile() : nullptr;
    return profile ? profile->name.c_str() : "";
}

// Credits plus the bonuses of the best trophy: credits 100 with bonuses 20 and 5 give 125. An
// index outside the list gives 0.
int BestTrophyPoints(CHunter* hunter) {
    const int best = hunter->GetBestTrophyIndex();
    const std::vector<CTrophyRecord>& trophies = *hunter->GetTrophies();
    if (best < 0 || best >= static_cast<int>(trophies.size())) return 0;
    const CTrophyRecord& t = trophies[static_cast<std::size_t>(best)];
    int points = t.credits;
    for (int b : t.bonuses) points += b;
    return points;
}
}  // namespace

CNetServer::CNetServer(COrvelNetServer* engineServer) : transport(engineServer) {}

// The map holds raw pointers, so its own destruction would free no connection. The clients and
// scores that RemoveAllClients works on still exist while this body runs.
CNetServer::~CNetServer() { RemoveAllClients(); }

// A server given to the constructor wins; otherwise the engine's is looked up on each call, and
// the result is null while g_pRender is null.
COrvelNetServer* CNetServer::Transport() const {
    if (transport) return transport;
    return g_pRender ? g_pRender->GetNetServer() : nullptr;
}

int CNetServer::IsListenServer() { return g_pGameClient ? 1 : 0; }

// Resets the vote and the hunter count only; connections, score records and bans stay.
int CNetServer::Init() {
    hunterCount = 0;
    vote = CVoteState{};
    voters.clear();
    return 1;
}

// Returns 1 once the map owns the connection, and 0 for an id already in use, a failed allocation
// or a failed Init. A refused connection is stored as well, so walks that mean players must test
// IsRefused.
int CNetServer::AddClient(int id, const CConnectRequest& request, int refused, const char* address) {
    if (clients.count(id)) return 0;
    auto* client = new (std::nothrow) CNetServerClient(id, request, this, refused, address);
    if (!client) return 0;
    if (!client->Init()) {
        delete client;
        return 0;
    }
    // Stored only after Init has succeeded, so no walk meets a half-built connection; during Init,
    // GetClient(id) still returns null.
    clients[id] = client;
    return 1;
}

void CNetServer::RemoveClient(int id) {
    auto it = clients.find(id);
    if (it != clients.end()) {
        CNetServerClient* client = it->second;
        // Taken out of the map before the delete, so nothing the destructor runs can find the
        // dying connection through GetClient.
        clients.erase(it);
        delete client;
    }
    scores.erase(id);
    // Counted even when the id had no record; GetScoreBytes then finds equal bytes and leaves the
    // version alone.
    ++scoreChanges;
}

const std::vector<unsigned char>& CNetServer::GetScoreBytes() {
    // No change was counted since the last write, so the bytes still hold. scoreBytesAt starts at
    // 0 and scoreChanges at 1, which makes the first call write.
    if (scoreBytesAt == scoreChanges && scoreBytes.size() == scores.size() * CScoreRecord::SIZE) return scoreBytes;
    // The last output becomes the one to compare with, and the older buffer is reused for the new
    // one.
    scoreBytesBefore.swap(scoreBytes);
    scoreBytes.resize(scores.size() * CScoreRecord::SIZE);
    bool sameKeys = scoreKeys.size() == scores.size() && scoreBytesBefore.size() == scoreBytes.size();
    scoreKeys.resize(scores.size());
    size_t i = 0;
    for (const auto& entry : scores) {
        // The old key must be compared before the next line overwrites it. Once sameKeys is false
        // the comparison is skipped, but the remaining keys and bytes are still written.
        sameKeys = sameKeys && scoreKeys[i] == entry.first;
        scoreKeys[i] = entry.first;
        entry.second.Write(&scoreBytes[i++ * CScoreRecord::SIZE]);
    }
    scoreBytesAt = scoreChanges;
    // What changed since the last write, for the connections that put that one. A write that
    // changed nothing keeps the version and what the one before changed.
    if (!sameKeys) {
        // Indices into one set of keys mean nothing in another, so the list is emptied and the
        // flag stands in for it. Keys {2, 5} becoming {2} end up here.
        scoreKeysChanged = 1;
        scoreChangedRecords.clear();
        ++scoreVersion;
        return scoreBytes;
    }
    // The keys match place by place, so records compare by index: with keys {2, 5, 9999999}, a new
    // ping for client 5 gives {1}. A separate list is filled because scoreChangedRecords must
    // survive when nothing differs.
    scoreChangesNow.clear();
    for (size_t r = 0; r < scoreKeys.size(); ++r)
        if (std::memcmp(&scoreBytes[r * CScoreRecord::SIZE], &scoreBytesBefore[r * CScoreRecord::SIZE],
                        CScoreRecord::SIZE) != 0)
            scoreChangesNow.push_back(static_cast<int>(r));
    if (scoreChangesNow.empty()) return scoreBytes;
    scoreChangedRecords.swap(scoreChangesNow);
    scoreKeysChanged = 0;
    ++scoreVersion;
    return scoreBytes;
}

// Goes through GetScoreBytes first, because scoreKeys is only brought up to date there.
const std::vector<int>& CNetServer::GetScoreKeys() {
    GetScoreBytes();
    return scoreKeys;
}

CNetServerClient* CNetServer::GetClient(int id) const {
    auto it = clients.find(id);
    return it == clients.end() ? nullptr : it->second;
}

void CNetServer::RemoveAllClients() {
    // RemoveClient erases from clients, which would invalidate the iterator of a direct walk, so
    // the ids are copied first.
    std::vector<int> ids;
    for (const auto& entry : clients) ids.push_back(entry.first);
    for (int id : ids) RemoveClient(id);
}

void CNetServer::BroadcastText(const char* text, int flag) {
    const std::string line = Cut(text);
    // The host sees the line on screen; without one it goes to the log, as an argument of "%s" so
    // that a percent sign in the text is not read as a format.
    if (IsListenServer()) g_pGameClient->ShowMessage(line.c_str(), flag);
    else if (g_pLog) g_pLog->Normal("%s", line.c_str());
    for (const auto& entry : clients) entry.second->QueueChatLine(line.c_str(), flag);
}

// A name match wins over the "<id>" form, so a player named "<3>" is found before connection 3. Of
// two equal names the lower id is returned, and refused connections never match.
int CNetServer::FindClientByName(const char* text) const {
    if (!text || !*text) return -1;
    for (const auto& entry : clients)
        if (!entry.second->IsRefused() && StrICmp(entry.second->GetPlayerName(), text) == 0) return entry.first;
    const std::size_t n = std::strlen(text);
    // Picks a connection by its id, as in "<12>". The tag is printed from the id and compared as
    // text, so "<012>" finds nothing.
    if (n >= 3 && text[0] == '<' && text[n - 1] == '>') {
        for (const auto& entry : clients) {
            char tag[24];
            std::snprintf(tag, sizeof tag, "<%d>", entry.first);
            if (!entry.second->IsRefused() && StrICmp(tag, text) == 0) return entry.first;
        }
    }
    return -1;
}

// The name and address belong to the connection, so the message and the ban entry must come before
// RemoveClient deletes it. An id without a connection returns 0 and bans nobody.
int CNetServer::KickClient(int id) {
    CNetServerClient* client = GetClient(id);
    if (!client) return 0;
    char line[MAX_TEXT + 64];
    std::snprintf(line, sizeof line, "Player \"%s\" was kicked from server.", client->GetPlayerName());
    BroadcastText(line, 0);
    bans.emplace_back(client->GetAddress());
    RemoveClient(id);
    return 1;
}

int CNetServer::IsBanned(const char* address) const {
    // An empty address never counts as banned, even if a connection kicked without an address left
    // an empty entry in bans.
    if (!address || !*address) return 0;
    for (const std::string& ban : bans)
        if (StrICmp(ban.c_str(), address) == 0) return 1;
    return 0;
}

// Replaces whatever vote was stored, running or not, and forgets who voted. The caller gets no
// automatic yes.
int CNetServer::StartKickVote(int target, int caller) {
    vote.active = 1;
    vote.target = target;
    int players = 0;
    for (const auto& entry : clients)
        if (!entry.second->IsRefused()) ++players;
    // IsListenServer returns 1 or 0, so this adds the host, who is not among the connections.
    players += IsListenServer();
    // Half of the players, rounded up: 5 need 2 + 1 = 3, and 4 need 2. With nobody counted it
    // would be 0 and Tally would pass the vote at once, hence the minimum of 1.
    vote.required = (players >> 1) + (players & 1);
    if (vote.required == 0) vote.required = 1;
    vote.yes = 0;
    vote.no = 0;
    vote.secondsLeft = 30.0f;
    const CNetServerClient* t = GetClient(target);
    const CNetServerClient* c = GetClient(caller);
    std::snprintf(vote.question, sizeof vote.question, "Kick \"%s\"?", t ? t->GetPlayerName() : "");
    std::snprintf(vote.callerName, sizeof vote.callerName, "%s",
                  c ? c->GetPlayerName() : caller == LISTEN_HOST_ID ? HostName() : "");
    voters.clear();
    BroadcastVoteState();
    return 1;
}

// Records the voter without looking for an earlier vote, which callers can ask HasVoted about. The
// counts take effect in the next Tally.
int CNetServer::CastVote(int voter, int yes) {
    if (yes) ++vote.yes;
    else ++vote.no;
    voters.insert(voter);
    BroadcastVoteState();
    return 1;
}

int CNetServer::BroadcastVoteState() {
    if (IsListenServer())
        g_pGameClient->SetVoteState(vote.callerName, vote.question, vote.required, vote.yes, vote.no, vote.secondsLeft);
    // Called from inside a connection's receive (its chat command): no connection leaves here.
    // The texts are short, so the message always fits.
    for (const auto& entry : clients)
        entry.second->SendVoteState(vote.callerName, vote.question, vote.required, vote.yes, vote.no,
                                    vote.secondsLeft);
    return 1;
}

void CNetServer::Tally() {
    if (!vote.active) return;
    // Yes is tested first, so 2 against 2 among four players passes. Both counts are tested before
    // the clock, so a vote that arrives in the last frame still decides.
    if (vote.yes >= vote.required) {
        BroadcastText("Voting result: YES.", 0);
        vote.active = 0;
        vote.secondsLeft = 0.0f;
        KickClient(vote.target);
        return;
    }
    if (vote.no >= vote.required) {
        BroadcastText("Voting result: NO.", 0);
        vote.active = 0;
        vote.secondsLeft = 0.0f;
        return;
    }
    // Without a game no time passes and the vote stays open.
    vote.secondsLeft -= g_pGame ? g_pGame->GetFrameTime() : 0.0f;
    if (vote.secondsLeft <= 0.0f) {
        vote.active = 0;
        BroadcastText("Voting has failed.", 0);
    }
}

int CNetServer::SendLevelStartToAll(const char* level) {
    std::vector<int> failed;
    for (const auto& entry : clients)
        if (!entry.second->SendLevelStart(level)) failed.push_back(entry.first);
    // Removed after the walk, since erasing during it would break the iteration. The result is 1
    // even if some were dropped.
    for (int id : failed) RemoveClient(id);
    return 1;
}

// Leaves ping to the caller and clears ownPlayer, which RebuildScoreRecords sets again for the
// host. A player without a hunter still gets a named line, with hunterId -1 and zero points.
void CNetServer::FillRecord(CScoreRecord* record, const char* name, CHunter* hunter) const {
    record->ownPlayer = 0;
    if (hunter) {
        record->bestPoints = static_cast<unsigned short>(BestTrophyPoints(hunter));
        const int score = hunter->GetScore();
        // The field is unsigned, so a negative score is sent as the marker VOIDED_POINTS.
        record->totalPoints = score < 0 ? CScoreRecord::VOIDED_POINTS : static_cast<unsigned short>(score);
        record->hunterId = hunter->GetId();
        record->trophies = static_cast<unsigned char>(hunter->GetTrophies()->size() & 0xFF);
    } else {
        record->hunterId = -1;
        record->trophies = 0;
        record->totalPoints = 0;
        record->bestPoints = 0;
    }
    // As a "%s" print cut to the field would write it, without the print.
    const char* text = name ? name : "";
    const std::size_t n = strnlen(text, sizeof record->name - 1);
    std::memcpy(record->name, text, n);
    record->name[n] = 0;
}

void CNetServer::RebuildScoreRecords() {
    // Counted on each rebuild without looking for differences; GetScoreBytes compares the bytes
    // and decides whether the version moves.
    ++scoreChanges;
    for (const auto& entry : clients) {
        CNetServerClient* client = entry.second;
        // A refused connection is no player: no line on the scoreboards.
        if (client->IsRefused()) continue;
        CScoreRecord& record = scores[entry.first];   // a new one starts as a default record
        FillRecord(&record, client->GetPlayerName(), client->GetHunter());
        // Scaled to milliseconds and then held to the range of an unsigned short: 0.05 gives 50,
        // and 70 gives 65535.
        const float ping = client->GetScoreLatency() * 1000.0f;
        record.ping = static_cast<unsigned short>(std::lround(std::fmax(0.0f, std::fmin(ping, 65535.0f))));
    }
    if (IsListenServer()) {
        // Starts from a copy of the stored record, so that fields not written below keep their
        // values.
        CScoreRecord record;
        auto it = scores.find(LISTEN_HOST_ID);
        if (it != scores.end()) record = it->second;
        FillRecord(&record, HostName(), g_pGameClient->GetLocalHunter());
        record.ownPlayer = 1;
        // The host has no connection to measure, so its frame time stands in for the ping: 60
        // frames per second give 16.67 ms, stored as 17.
        const float rate = g_pRender ? g_pRender->GetFrameRate() : 0.0f;
        const float ping = rate > 0.0f ? 1000.0f / rate : 0.0f;
        record.ping = static_cast<unsigned short>(std::lround(std::fmax(0.0f, std::fmin(ping, 65535.0f))));
        scores[LISTEN_HOST_ID] = record;
    }
}

int CNetServer::Receive() {
    hunterCount = 0;
    // A connection's Receive can remove connections, so the walk uses copied ids and looks each
    // one up.
    std::vector<int> ids;
    for (const auto& entry : clients) ids.push_back(entry.first);
    for (int id : ids) {
        CNetServerClient* client = GetClient(id);
        if (!client) continue;   // a kick during this walk took it
        if (!client->Receive()) {
            RemoveClient(id);
            continue;
        }
        if ((client = GetClient(id)) && client->GetHunter()) ++hunterCount;
    }
    // Runs after the walk, so the records hold what this round of input changed and no removed
    // connection gets its record back.
    RebuildScoreRecords();
    return 1;
}

void CNetServer::MakeSendFrame() {
    std::vector<CSendFrame::CAgentEntry>& list = sendFrame.agents;
    const std::map<int, CAgent*>* agents = g_pGame ? g_pGame->GetAgentMap() : nullptr;
    const std::size_t count = agents ? agents->size() : 0;
    // Must be taken before the resize, which makes the sizes equal in any case.
    bool same = list.size() == count;
    list.resize(count);
    // One more place after the agents': a slot with no agent in it reads NaN there.
    const float none = std::numeric_limits<float>::quiet_NaN();
    sendFrame.x.resize(count + 1);
    sendFrame.y.resize(count + 1);
    sendFrame.z.resize(count + 1);
    sendFrame.x[count] = sendFrame.y[count] = sendFrame.z[count] = none;
    if (agents) {
        std::size_t i = 0;
        for (const auto& [id, agent] : *agents) {
            CSendFrame::CAgentEntry& entry = list[i];
            // The pointer is compared too, because a new object under an old id must count as a
            // change.
            if (entry.id != id || entry.agent != agent) {
                same = false;
                entry.id = id;
                entry.agent = agent;
            }
            // Drops the state message cached in the last frame even for an unchanged agent, so the
            // old state is not sent again.
            entry.stateType = 0;
            const CPhysicsBody* body = agent ? agent->GetBody() : nullptr;
            const float* p = body ? body->GetPosition() : nullptr;
            // NaN, unlike 0, 0, 0, cannot be mistaken for a place in the world.
            sendFrame.x[i] = p ? p[0] : none;
            sendFrame.y[i] = p ? p[1] : none;
            sendFrame.z[i] = p ? p[2] : none;
            ++i;
        }
    }
    if (!same) ++sendFrame.version;
    sendFrameOn = 1;
}

int CNetServer::Update() {
    // Comes first, so that a player voted out is gone before the ids and the frame are taken.
    Tally();
    std::vector<int> ids;
    for (const auto& entry : clients) ids.push_back(entry.first);
    MakeSendFrame();
    for (int id : ids) {
        CNetServerClient* client = GetClient(id);
        if (client && !client->Send()) {
            RemoveClient(id);
            // The frame would otherwise keep a pointer to the hunter that left with the
            // connection.
            MakeSendFrame();
        }
    }
    // GetSendFrame returns null from here on, as the agent pointers may go stale before the next
    // Update.
    sendFrameOn = 0;
    return 1;
}

void CNetServer::FillResult(CPlayerResult* result, CHunter* hunter) {
    // Without a hunter the result keeps the defaults of CPlayerResult.
    if (!hunter) return;
    result->totalPoints = hunter->GetScore();
    const std::vector<CTrophyRecord>& trophies = *hunter->GetTrophies();
    result->trophies = static_cast<int>(trophies.size());
    const int best = hunter->GetBestTrophyIndex();
    if (best >= 0 && best < static_cast<int>(trophies.size())) {
        const CTrophyRecord& t = trophies[static_cast<std::size_t>(best)];
        result->bestTrophy = t.species;
        result->gender = t.gender;
        result->weight = t.weight;
        result->bestTrophyPoints = BestTrophyPoints(hunter);
    } else {
        result->bestTrophy.clear();
        // Neither 0 (male) nor 1 (female), as WriteEndOfMatchLog reads the value.
        result->gender = 2;
        result->weight = 0.0f;
    }
}

std::vector<CPlayerResult> CNetServer::BuildResults() const {
    std::vector<CPlayerResult> results;
    for (const auto& entry : clients) {
        if (entry.second->IsRefused()) continue;
        CPlayerResult r;
        r.id = entry.first;
        r.name = entry.second->GetPlayerName();
        FillResult(&r, entry.second->GetHunter());
        results.push_back(r);
    }
    if (IsListenServer()) {
        CPlayerResult r;
        r.id = LISTEN_HOST_ID;
        r.name = HostName();
        FillResult(&r, g_pGameClient->GetLocalHunter());
        results.push_back(r);
    }
    return results;
}

int CNetServer::WriteEndOfMatchLog() {
    // Built before any connection is dropped, so a player whose results could not be sent still
    // appears in the log.
    const std::vector<CPlayerResult> results = BuildResults();
    std::vector<int> failed;
    for (const auto& entry : clients)
        if (!entry.second->SendMatchResults(results)) failed.push_back(entry.first);
    for (int id : failed) RemoveClient(id);
    if (!g_pGame) return 0;
    // The level that ended: a listen server's restart below unloads it.
    const int level = g_pGame->GetLevelIndex();
    const CLevelInfo* info = level >= 0 && g_pGame->GetDatabase() ? g_pGame->GetDatabase()->GetLevel(level) : nullptr;
    if (!g_pGame->RestartClient(results)) return 0;
    // While any connection exists, this keeps AllClientsHaveHunters false until Receive has
    // counted hunters again.
    hunterCount = 0;
    if (!g_pLog) return 1;
    const std::time_t now = clock();
    std::tm local{};
    localtime_r(&now, &local);
    char date[16], time[16];
    std::strftime(date, sizeof date, "%m/%d/%y", &local);
    std::strftime(time, sizeof time, "%H:%M:%S", &local);
    g_pLog->Normal("%s", RULE);
    g_pLog->Normal(" E N D   O F   M A T C H   -   S E R V E R   L O G");
    g_pLog->Normal("%s", RULE);
    g_pLog->Normal(" Location: %s", info && info->description ? info->description : "");
    g_pLog->Normal(" Time    : %s %s", date, time);
    g_pLog->Normal("%s", RULE);
    for (std::size_t i = 0; i < results.size(); ++i) {
        const CPlayerResult& r = results[i];
        g_pLog->Normal("Player \"%s\":", r.name.c_str());
        g_pLog->Normal("   Trophys           : %d", r.trophies);
        if (r.bestTrophy.empty()) {
            g_pLog->Normal("   Best Trophy       : (none)");
        } else {
            const char* gender = r.gender == 0 ? "male" : r.gender == 1 ? "female" : "(none)";
            // nearbyint rounds halves to the even number in the default rounding mode: 150.5
            // prints as 150, 151.5 as 152.
            g_pLog->Normal("   Best Trophy       : %s (%s, %d pounds)", r.bestTrophy.c_str(), gender,
                           static_cast<int>(std::nearbyint(r.weight)));
        }
        g_pLog->Normal("   Best Trophy Points: %d", r.bestTrophyPoints);
        g_pLog->Normal("   Total Points      : %d", r.totalPoints);
        // An empty line separates players, with none after the last.
        if (i + 1 < results.size()) g_pLog->Normal("%s", "");
    }
    g_pLog->Normal("%s", RULE);
    return 1;
}

// ---- Fan-out ---------------------------------------------------------------------------------

void CNetServer::BroadcastItemUse(int owner, int hunterId, int item, const float position[3], float yaw, float pitch,
                                  const float viewPosition[3], const float viewDirection[3]) {
    CItemUseEvent e;
    e.hunterId = hunterId;
    e.item = item;
    // The three arrays are read without a test, so each must point to three floats.
    for (int i = 0; i < 3; ++i) {
        e.position[i] = position[i];
        e.viewPosition[i] = viewPosition[i];
        e.viewDirection[i] = viewDirection[i];
    }
    e.yaw = yaw;
    e.pitch = pitch;
    // The connection whose id is owner is skipped. An owner that matches no connection, such as
    // LISTEN_HOST_ID, skips nobody.
    for (const auto& entry : clients)
        if (entry.first != owner) entry.second->QueueItemUse(e);
}

void CNetServer::BroadcastSelectItem(int owner, int hunterId, int item) {
    CItemSelectEvent e;
    e.hunterId = hunterId;
    e.item = item;
    for (const auto& entry : clients)
        if (entry.first != owner) entry.second->QueueSelectItem(e);
}

void CNetServer::BroadcastAction(int owner, int hunterId, int action, int param, const float position[3], float yaw,
                                 float pitch) {
    CActionEvent e;
    e.hunterId = hunterId;
    e.action = action;
    e.param = param;
    for (int i = 0; i < 3; ++i) e.position[i] = position[i];
    e.yaw = yaw;
    e.pitch = pitch;
    for (const auto& entry : clients)
        if (entry.first != owner) entry.second->QueueAction(e);
}

void CNetServer::BroadcastKnockOut(int owner, int hunterId) {
    // The owner is not skipped here but gets -1 in place of the id: with owner 3 and hunter 17,
    // connection 3 receives -1 and the others 17.
    for (const auto& entry : clients) entry.second->QueueKnockOut(entry.first == owner ? -1 : hunterId);
}

void CNetServer::BroadcastAnimalWound(int animalId, int hunterId, int area, float value) {
    // Wounds and deaths share one queue call: the first argument is 0 for a wound and 1 for a
    // death, and the fourth carries the area or the cause accordingly.
    for (const auto& entry : clients) entry.second->QueueAnimalEvent(0, animalId, hunterId, area, value);
}

void CNetServer::BroadcastAnimalDeath(int animalId, int killerId, int cause, float value) {
    for (const auto& entry : clients) entry.second->QueueAnimalEvent(1, animalId, killerId, cause, value);
}

void CNetServer::BroadcastAnimalDroppings(int animalId) {
    for (const auto& entry : clients) entry.second->QueueAnimalDroppings(animalId);
}

void CNetServer::BroadcastAnimalSound(int animalId, int sound) {
    for (const auto& entry : clients) entry.second->QueueAnimalSound(animalId, sound);
}

void CNetServer::BroadcastAnimalLookAt(int animalId, const float point[3], float duration) {
    for (const auto& entry : clients) entry.second->QueueAnimalLookAt(animalId, point, duration);
}

void CNetServer::BroadcastAnimalLookAround(int animalId) {
    for (const auto& entry : clients) entry.second->QueueAnimalLookAround(animalId);
}

void CNetServer::MarkWindChanged() {
    // Only sets a mark on the connections; no wind values pass through here.
    for (const auto& entry : clients) entry.second->SetWindChanged();
}
