/*
 * Answers server browsers with key/value reports about the hunt and tells the query kit when the
 * server's state changes. Init reads the host settings and hands the kit four static callbacks
 * with the object itself as user pointer; queries come back through them into the Report methods,
 * which fill the given buffer through CPairWriter. Think stores the state that ReportInfo later
 * turns into the game mode, so that answer is as fresh as the last Think. Until Init has
 * succeeded, Think and Shutdown return 0 without touching the kit.
 */
#include "session/GameSpyControl.h"
#include <cstdio>
#include <cstring>
#include <string>
#include "agents/Hunter.h"
#include "data/Database.h"
#include "data/HunterRecord.h"
#include "data/PlayerProfile.h"
#include "data/PreyEntry.h"
#include "engine/Log.h"
#include "engine/OrvelNetServer.h"
#include "engine/OrvelWorld.h"
#include "engine/Systems.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "net/NetPipe.h"
#include "net/NetServer.h"
#include "net/NetServerClient.h"
#include "session/GameClient.h"
#include "session/GameServer.h"
#include "session/HostSettings.h"

namespace {
const char* const GAME_TYPE_NAMES[4] = {"Single Player Hunt", "First Trophy Hunt", "Best Trophy Hunt", "Most Points Hunt"};

// Whole pairs into a fixed room; the first pair that does not fit ends the report there.
class CPairWriter {
public:
    // Terminates the buffer at once, so a report whose first pair does not fit still reads as an
    // empty string.
    CPairWriter(char* buffer, int size) : out(buffer), room(size) {
        if (out && room > 0) out[0] = 0;
    }
    void Pair(const char* key, const std::string& value) {
        if (full || !out || room <= 0) return;
        const std::string pair = std::string("\\") + key + "\\" + CQueryKit::Escape(value.c_str());
        // The extra 1 keeps space for the NUL. With room 20 and 11 used, an 11-character pair
        // needs 23 and is left out. Once full is set, a later, shorter pair is dropped too, so no
        // pair is ever missing from the middle.
        if (used + static_cast<int>(pair.size()) + 1 > room) {
            full = true;
            return;
        }
        std::memcpy(out + used, pair.data(), pair.size());
        used += static_cast<int>(pair.size());
        out[used] = 0;
    }
    void Pair(const char* key, int value) { Pair(key, std::to_string(value)); }

private:
    char* out;
    int room;
    int used = 0;
    bool full = false;
};

CPlayerProfile* Profile() {
    return g_pGame && g_pGame->GetDatabase() ? g_pGame->GetDatabase()->GetPlayerProfile() : nullptr;
}

std::string BagLimits(int level) {
    CDatabase* db = g_pGame ? g_pGame->GetDatabase() : nullptr;
    std::vector<CPreyEntry> entries;
    const int count = db ? db->GetLevelEntryCount(level) : 0;
    for (int j = 0; j < count; ++j) {
        CPreyEntry e;
        if (db->GetLevelEntry(level, j, &e)) entries.push_back(e);
    }
    return CGameSpyControl::BagLimitText(entries);
}

// A player without a hunter still gets all three pairs, with placeholder values, so every number n
// carries the same keys.
void HunterPairs(CPairWriter& w, int n, CHunter* hunter) {
    char key[32];
    if (!hunter) {
        std::snprintf(key, sizeof key, "skill_%d", n);
        w.Pair(key, "notdefined");
        std::snprintf(key, sizeof key, "score_%d", n);
        w.Pair(key, 0);
        std::snprintf(key, sizeof key, "kills_%d", n);
        w.Pair(key, 0);
        return;
    }
    const CHunterRecord* record = hunter->GetPlayerRecord();
    // A hunter without a record is ranked from default statistics; without a database the rank is
    // 0.
    const CHunterStats stats = record ? record->GetStats() : CHunterStats{};
    const int rank = g_pGame && g_pGame->GetDatabase() ? g_pGame->GetDatabase()->GetHunterRank(&stats) : 0;
    std::snprintf(key, sizeof key, "skill_%d", n);
    w.Pair(key, GetHunterRankName(rank));
    std::snprintf(key, sizeof key, "score_%d", n);
    w.Pair(key, hunter->GetScore());
    std::snprintf(key, sizeof key, "kills_%d", n);
    w.Pair(key, static_cast<int>(hunter->GetTrophies()->size()));
}
}  // namespace

std::string CGameSpyControl::BagLimitText(const std::vector<CPreyEntry>& entries) {
    std::string text;
    for (const CPreyEntry& e : entries) {
        if (e.males <= 0 && e.females <= 0 && e.eitherSex <= 0) continue;
        char limit[320];
        // An either-sex limit hides the separate ones: males 1 with eitherSex 3 reads "(3 either
        // sex)".
        if (e.eitherSex > 0) std::snprintf(limit, sizeof limit, "%s (%d either sex)", e.name, e.eitherSex);
        else if (e.males > 0 && e.females > 0)
            std::snprintf(limit, sizeof limit, "%s (%d male and %d female)", e.name, e.males, e.females);
        else if (e.females > 0) std::snprintf(limit, sizeof limit, "%s (%d female)", e.name, e.females);
        else std::snprintf(limit, sizeof limit, "%s (%d male)", e.name, e.males);
        // Tests the text, not the position in the list, so skipped entries at the front leave no
        // leading comma.
        if (!text.empty()) text += ", ";
        text += limit;
    }
    return text;
}

CGameSpyControl::CGameSpyControl() = default;

CGameSpyControl::~CGameSpyControl() { Shutdown(); }

int CGameSpyControl::Init() {
    if (initialized) return 0;
    const CHostSettings settings = LoadHostSettings();
    CQueryKit::CCallbacks callbacks;
    callbacks.basic = &CGameSpyControl::OnBasicQuery;
    callbacks.info = &CGameSpyControl::OnInfoQuery;
    callbacks.rules = &CGameSpyControl::OnRulesQuery;
    callbacks.players = &CGameSpyControl::OnPlayersQuery;
    // The static callbacks cast this back to the object, so it has to stay in place while the kit
    // runs; the destructor's Shutdown ends the kit first.
    const int result = kit.Init(GAME_NAME, settings.masterKey.c_str(), settings.queryPort, settings.master.c_str(),
                                callbacks, this);
    if (result != CQueryKit::OK) {
        if (g_pLog && result == CQueryKit::BAD_MASTER)
            g_pLog->Warning("Master server \"%s\" is not a usable address; the server is not published.",
                            settings.master.c_str());
        else if (g_pLog)
            g_pLog->Warning("No free query port from %d on; the server is not published.", settings.queryPort);
        return 0;
    }
    // Logs the kit's own port, since the configured one is only the first tried.
    if (g_pLog) {
        if (settings.master.empty())
            g_pLog->Normal("Server browsers can query port %d (UDP); no master server is set.", kit.GetPort());
        else
            g_pLog->Normal("Server browsers can query port %d (UDP); heartbeats go to \"%s\".", kit.GetPort(),
                           settings.master.c_str());
    }
    initialized = 1;
    // ComputeState never returns STATE_NONE, so the first Think after Init always reports a
    // change.
    lastState = STATE_NONE;
    return 1;
}

// A negative match time means waiting, whatever level is loaded. Without a game server the time
// counts as 0, and the level model decides: an index of 0 or more is open playing, a negative one
// or no game is debriefing.
int CGameSpyControl::ComputeState() const {
    const float clock = g_pGameServer ? g_pGameServer->GetMatchTime() : 0.0f;
    if (clock < 0.0f) return STATE_WAIT;
    return g_pGame && g_pGame->GetLevelModel() >= 0 ? STATE_OPEN_PLAYING : STATE_DEBRIEFING;
}

int CGameSpyControl::Think() {
    if (!initialized) return 0;
    const int state = ComputeState();
    if (state != lastState) {
        // Stored before the kit is called, so a report it requests from StateChanged or Think
        // already carries the new game mode.
        lastState = state;
        kit.StateChanged();
    }
    kit.Think();
    return 1;
}

int CGameSpyControl::Shutdown() {
    if (!initialized) return 0;
    // The exit notice has to go out before the kit is shut down. Clearing initialized afterwards
    // makes a second call, such as the destructor's, return 0 at once.
    kit.SendExiting();
    kit.Shutdown();
    initialized = 0;
    lastState = STATE_NONE;
    return 1;
}

void CGameSpyControl::ReportBasic(char* out, int room) {
    CPairWriter w(out, room);
    char version[32];
    // Gives "v1.1.2": the leading 1 is part of the format, the other two numbers are filled in.
    std::snprintf(version, sizeof version, "v1.%d.%d", 1, 2);
    w.Pair("gamename", GAME_NAME);
    w.Pair("gamever", version);
    w.Pair("location", 0);
}

void CGameSpyControl::ReportInfo(char* out, int room) {
    CPairWriter w(out, room);
    const CPlayerProfile* profile = Profile();
    CServerInfo info;
    if (g_pGameServer) info = *g_pGameServer->GetServerInfo();
    w.Pair("hostname", profile ? profile->serverName : "");
    COrvelNetServer* engine = g_pRender ? g_pRender->GetNetServer() : nullptr;
    w.Pair("hostport", engine ? engine->GetPort() : 0);   // the port the game server bound
    w.Pair("mapname", info.level);
    // The mask keeps the index within the table's four names: type 2 gives "Best Trophy Hunt", and
    // 5 would wrap to 1.
    w.Pair("gametype", GAME_TYPE_NAMES[info.gameType & 3]);
    w.Pair("numplayers", static_cast<int>(info.players));
    w.Pair("maxplayers", static_cast<int>(info.maxPlayers));
    // STATE_NONE also reads "wait", which covers a query answered before the first Think.
    w.Pair("gamemode", lastState == STATE_OPEN_PLAYING ? "openplaying"
                       : lastState == STATE_DEBRIEFING ? "debriefing"
                                                       : "wait");
}

void CGameSpyControl::ReportRules(char* out, int room) {
    CPairWriter w(out, room);
    const CPlayerProfile* profile = Profile();
    w.Pair("timelimit", profile ? profile->timeLimit : 0);
    w.Pair("teamplay", 0);
    // Only tells that a password is set, never its text; without one the key is left out
    // altogether.
    if (profile && profile->password[0]) w.Pair("password", 1);
    w.Pair("dedicatedserver", profile ? profile->dedicated : 0);
    // The loaded level comes first; with none loaded, the location chosen in the profile stands
    // in, so the bag limits describe the coming hunt.
    int level = g_pGame ? g_pGame->GetLevelIndex() : -1;
    if (level < 0 && profile && g_pGame && g_pGame->GetDatabase())
        level = profile->GetLocation(g_pGame->GetDatabase()->GetLevelCount());
    // The text grows with the number of limited species. If it does not fit, the three pairs after
    // it are lost as well.
    w.Pair("baglimit", BagLimits(level));
    w.Pair("dangerousanimals", profile ? profile->dangerousAnimals : 0);
    w.Pair("firstdayhour", profile ? profile->firstDayHour : 0);
    w.Pair("snowandrain", profile ? profile->snowAndRain : 0);
}

void CGameSpyControl::ReportPlayers(char* out, int room) {
    CPairWriter w(out, room);
    int n = 0;
    char key[32];
    // Runs parallel to the player numbers: each push goes with one ++n, so hunters[i] belongs to
    // player_i. Entries may be null, which HunterPairs handles.
    std::vector<CHunter*> hunters;
    if (g_pGameClient) {
        const CPlayerProfile* profile = Profile();
        std::snprintf(key, sizeof key, "player_%d", n);
        w.Pair(key, profile ? profile->name : "");
        const float rate = g_pRender ? g_pRender->GetFrameRate() : 0.0f;
        std::snprintf(key, sizeof key, "ping_%d", n);
        // The local player has no connection to measure, so the frame time in milliseconds stands
        // in: 50 frames a second gives 20.
        w.Pair(key, rate > 0.0f ? static_cast<int>(1000.0f / rate) : 0);
        hunters.push_back(g_pGameClient->GetLocalHunter());
        ++n;
    }
    CNetServer* server = netServer ? netServer : g_pGameServer ? g_pGameServer->GetNetServer() : nullptr;
    if (server) {
        for (const auto& entry : server->GetClientMap()) {
            const CNetServerClient* client = entry.second;
            // Skipped before a number is taken, so the numbering has no gaps.
            if (client->IsRefused()) continue;   // not a player
            std::snprintf(key, sizeof key, "player_%d", n);
            w.Pair(key, client->GetPlayerName());
            const CNetPipe* pipe = client->GetNonSecurePipe();
            std::snprintf(key, sizeof key, "ping_%d", n);
            // Latency is in seconds and the fraction is cut off: 0.0625 becomes 62.
            w.Pair(key, pipe ? static_cast<int>(pipe->GetLatency() * 1000.0f) : 0);
            hunters.push_back(client->GetHunter());
            ++n;
        }
    }
    // Written after all names and pings, so when room runs short the skills and scores go first.
    for (int i = 0; i < n; ++i) HunterPairs(w, i, hunters[static_cast<std::size_t>(i)]);
}

// In all four callbacks, user is the this pointer that Init passed to the kit.
void CGameSpyControl::OnBasicQuery(char* out, int room, void* user) { static_cast<CGameSpyControl*>(user)->ReportBasic(out, room); }
void CGameSpyControl::OnInfoQuery(char* out, int room, void* user) { static_cast<CGameSpyControl*>(user)->ReportInfo(out, room); }
void CGameSpyControl::OnRulesQuery(char* out, int room, void* user) { static_cast<CGameSpyControl*>(user)->ReportRules(out, room); }
void CGameSpyControl::OnPlayersQuery(char* out, int room, void* user) {
    static_cast<CGameSpyControl*>(user)->ReportPlayers(out, room);
}
