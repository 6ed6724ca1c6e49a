// kmhunt: a headless hunt. Picks a player, a hunter, a level and a start point, starts a
// single-player hunt, a listen server or a join of host:port as the menus do, then runs the
// game's real frames with the null backend and the input script of KESTRELMARK_SCRIPT.
// It reports what happened on stdout, one "key: value" line each.
#include <chrono>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include "agents/Hunter.h"
#include "data/HunterProfile.h"
#include "data/ConfigBlock.h"
#include "data/Database.h"
#include "data/HunterRecord.h"
#include "data/PlayerProfile.h"
#include "engine/Disk.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/Orvel.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelWorld.h"
#include "engine/Strings.h"
#include "engine/Systems.h"
#include "engine/Time.h"
#include "items/Call.h"
#include "items/HunterHolder.h"
#include "items/Item.h"
#include "items/Tripod.h"
#include "data/ItemProfile.h"
#include "game/Game.h"
#include "game/FootstepMark.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"
#include "net/NetClient.h"
#include "net/NetServer.h"
#include "session/ClientSurroundings.h"
#include "session/GameClient.h"
#include "session/GameServer.h"
#include "ui/UserInterface.h"

namespace {
const char* const USAGE =
    "usage: kmhunt [options]\n"
    "  -player:NAME        the player (made when missing; default \"Hunter\")\n"
    "  -hunter:N           the player's campaign hunter N (default: the current one)\n"
    "  -name:TEXT          the hunter goes by this name (default: the one the player file has)\n"
    "  -quick:N            quick-hunt character N instead\n"
    "  -level:TEXT         level description or folder (default: the player's location)\n"
    "  -start:X,Z          chosen start point in world units (default 0,0)\n"
    "  -listen:TYPE        host a listen server (first, best or most)\n"
    "  -join:HOST:PORT     join a server\n"
    "  -password:TEXT      the password to join with, or the listen server's\n"
    "  -timelimit:MIN      a listen server's time limit (default: the player's)\n"
    "  -frames:N           stop after N frames (default 3000)\n"
    "  -until:FILE         stop at the first frame that finds FILE (a cue of a test)\n"
    "  -maps:N             on a joined server: stop once the hunter has started on N maps\n"
    "  -step:SECONDS       a stepped clock of that many seconds per frame (default: real time)\n"
    "  -pace:N             with -step: the stepped clock runs at most N times as fast as real time\n"
    "                      (default: as fast as the frames go)\n"
    "  -report:N           report the hunter's position and every hunter's ride every N frames\n"
    "                      (default 0: at the end)\n"
    "  -items:A,B,...      the hunter owns and carries just these items (profile names)\n"
    "  -groundobjects:N    the \"Ground Objects\" setting, 0 to 2 (default 1)\n"
    "  -firstdayhour:N     the hunt's first hour, 6 to 17 (default: the player's)\n"
    "Port of a listen server: KESTRELMARK_PORT (default 23456). Exit 0 when the hunt ran.\n";

double g_clock = 1.0;
bool g_sleepsForReal = false;
double SteppedTime() { return g_clock; }
void SteppedSleep(int ms) {
    g_clock += ms / 1000.0;
    // A stepped client of a real server waits for it in real time: the connection and the
    // wait for the start count their time-outs by this clock.
    if (g_sleepsForReal && ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Keeps the stepped clock from running more than `factor` times as fast as real time, so
// that peers in real time see a stepped hunter's moves spread out as a player's would be.
void PaceFrame(double factor) {
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point realStart = Clock::now();
    static const double clockStart = g_clock;
    const double due = (g_clock - clockStart) / factor;
    const double real = std::chrono::duration<double>(Clock::now() - realStart).count();
    if (due > real) std::this_thread::sleep_for(std::chrono::duration<double>(due - real));
}

struct tagOptions {
    std::string player = "Hunter", level, join, password, listen, items, until, name;
    int hunter = -1, quick = -1, frames = 3000, report = 0, timeLimit = -1, maps = 0, groundObjects = -1, firstHour = -1;
    float startX = 0.0f, startZ = 0.0f, step = 0.0f, pace = 0.0f;
};

bool Option(const char* arg, const char* name, std::string* value) {
    const size_t n = std::strlen(name);
    if (std::strncmp(arg, name, n) != 0) return false;
    *value = arg + n;
    return true;
}

bool ParseOptions(int argc, char** argv, tagOptions* o) {
    for (int i = 1; i < argc; ++i) {
        std::string v;
        const char* a = argv[i];
        if (Option(a, "-player:", &o->player)) continue;
        if (Option(a, "-name:", &o->name)) continue;
        if (Option(a, "-level:", &o->level)) continue;
        if (Option(a, "-join:", &o->join)) continue;
        if (Option(a, "-password:", &o->password)) continue;
        if (Option(a, "-listen:", &o->listen)) continue;
        if (Option(a, "-items:", &o->items)) continue;
        if (Option(a, "-until:", &o->until)) continue;
        if (Option(a, "-hunter:", &v)) o->hunter = std::atoi(v.c_str());
        else if (Option(a, "-quick:", &v)) o->quick = std::atoi(v.c_str());
        else if (Option(a, "-frames:", &v)) o->frames = std::atoi(v.c_str());
        else if (Option(a, "-maps:", &v)) o->maps = std::atoi(v.c_str());
        else if (Option(a, "-report:", &v)) o->report = std::atoi(v.c_str());
        else if (Option(a, "-timelimit:", &v)) o->timeLimit = std::atoi(v.c_str());
        else if (Option(a, "-groundobjects:", &v)) {
            if (v.size() != 1 || v[0] < '0' || v[0] > '2') return false;
            o->groundObjects = v[0] - '0';
        } else if (Option(a, "-firstdayhour:", &v)) {
            o->firstHour = std::atoi(v.c_str());
            if (o->firstHour < 6 || o->firstHour > 17) return false;
        }
        else if (Option(a, "-step:", &v)) o->step = static_cast<float>(std::atof(v.c_str()));
        else if (Option(a, "-pace:", &v)) {
            o->pace = static_cast<float>(std::atof(v.c_str()));
            if (!(o->pace > 0.0f)) return false;
        }
        else if (Option(a, "-start:", &v)) {
            if (std::sscanf(v.c_str(), "%f,%f", &o->startX, &o->startZ) != 2) return false;
        } else {
            return false;
        }
    }
    return true;
}

int GameTypeOf(const std::string& text) {
    if (!StrICmp(text.c_str(), "first") || text == "1") return GAME_FIRST_TROPHY;
    if (!StrICmp(text.c_str(), "best") || text == "2") return GAME_BEST_TROPHY;
    if (!StrICmp(text.c_str(), "most") || text == "3") return GAME_MOST_POINTS;
    return -1;
}

int FindLevel(CDatabase* db, const std::string& text) {
    for (int i = 0; i < db->GetLevelCount(); ++i) {
        const CLevelInfo* level = db->GetLevel(i);
        if (!level) continue;
        if ((level->description && !StrICmp(level->description, text.c_str())) ||
            (level->folder && !StrICmp(level->folder, text.c_str())))
            return i;
    }
    return -1;
}

int Fail(const char* why) {
    std::fprintf(stderr, "kmhunt: %s\n", why);
    if (g_pLog) g_pLog->Error("kmhunt: %s", why);
    return 0;
}

void ReportHunter(const char* key) {
    CHunter* hunter = g_pGameClient ? g_pGameClient->GetLocalHunter() : nullptr;
    if (!hunter || !hunter->GetBody()) return;
    const float* p = hunter->GetBody()->GetPosition();
    std::printf("%s: %.2f %.2f %.2f yaw %.2f\n", key, p[0], p[1], p[2], hunter->GetBody()->GetYaw());
}

// Sets up the player and the session and hands over to the hunt; 0 with a reason on stderr.
int StartHunt(const tagOptions& o) {
    CGame* game = g_pGame;
    CDatabase* db = game->GetDatabase();
    std::atomic<float> progress{0.0f};
    if (!game->LoadGeneralFiles(&progress)) return Fail("the game data could not be loaded");
    int playerId = -1;
    for (const auto& entry : db->players)
        if (!StrICmp(entry.second.name.c_str(), o.player.c_str())) playerId = entry.first;
    if (playerId < 0) playerId = db->AddPlayer(o.player.c_str());
    if (playerId < 0) return Fail("the player could not be made");
    db->SelectPlayer(playerId);
    CPlayerProfile* profile = db->GetPlayerProfile();
    if (!profile) return Fail("no current player");
    game->huntMode = o.quick >= 0 ? 1 : 0;
    if (o.quick >= 0) profile->quickHunter = o.quick;
    if (o.hunter >= 0) profile->campaignHunter = o.hunter;
    if (o.firstHour >= 0) profile->firstDayHour = o.firstHour;
    CHunterRecord* record = db->GetCurrentHunt();
    if (!record) return Fail("the player has no such hunter");
    if (!o.name.empty()) record->name = o.name;
    if (!o.level.empty()) {
        const int level = FindLevel(db, o.level);
        if (level < 0) return Fail("no level of that name");
        profile->location = level;
    }
    if (!o.items.empty()) {
        record->items.clear();
        record->selectedItems.clear();
        for (size_t from = 0; from <= o.items.size();) {
            size_t to = o.items.find(',', from);
            if (to == std::string::npos) to = o.items.size();
            if (to > from) {
                record->selectedItems.push_back(static_cast<int>(record->items.size()));
                record->items.push_back(o.items.substr(from, to - from));
            }
            from = to + 1;
        }
    }
    std::printf("player: %s\nhunter: %s\nhunts before: %d\n", profile->name.c_str(), record->name.c_str(), record->hunts);

    int result = SESSION_OK;
    if (!o.join.empty()) {
        game->netMode = NET_INTERNET_CLIENT;
        // The server's level start is taken on the loading screen, as the menus have it.
        if (!game->StartInterface(0) || !game->menuInterface->OpenScreen(SCREEN_TIPS)) return Fail("no interface");
        result = game->StartSession(o.join.c_str(), o.password.empty() ? nullptr : o.password.c_str(), nullptr);
    } else if (!o.listen.empty()) {
        const int type = GameTypeOf(o.listen);
        if (type < 0) return Fail("-listen: takes first, best or most");
        game->netMode = NET_LISTEN_HOST;
        game->gameType = type;
        SafeCopy(profile->password, o.password.c_str(), sizeof(profile->password));
        if (o.timeLimit >= 0) profile->timeLimit = o.timeLimit;
        profile->publish = 0;
        result = game->StartSession(nullptr, nullptr, nullptr);
        if (result == SESSION_OK) {
            const CLevelInfo* level = db->GetLevel(profile->GetLocation(db->GetLevelCount()));
            game->AnnounceLevelStart(level && level->folder ? level->folder : "");
            if (!game->ChangeLevel(&progress)) result = SESSION_LEVEL_FAILED;
        }
    } else {
        game->netMode = NET_SINGLE;
        game->gameType = GAME_SINGLE;
        result = game->StartSession(nullptr, nullptr, &progress);
    }
    if (result != SESSION_OK) {
        std::printf("session: %s\n", GetSessionResultText(result));
        return Fail(GetSessionResultText(result));
    }
    const CLevelInfo* level = db->GetLevel(game->GetLevelIndex());
    int animals = 0;
    for (const auto& entry : game->agents)
        if (entry.second && entry.second->GetType(1) != AGENT_HUNTER) ++animals;
    std::printf("level: %s\nanimals: %d\n", level && level->description ? level->description : "(none)", animals);
    if (g_pGameClient) {
        g_pGameClient->SetChosenStartPosition(o.startX, o.startZ);
        g_pGameClient->SetPlayState(PLAY_PAUSED);   // held by the menus until the hand-over
    }
    // The menus hand over: the next frame spawns the local hunter and starts the hunt.
    game->StopInterface();
    if (!game->StartInterface(0)) return Fail("no interface");
    game->menuInterface->SetMode(UI_HAND_OVER);
    return 1;
}

CItem* InHand(CHunter* hunter) {
    return hunter->selectedItem >= 0 && hunter->selectedItem < hunter->GetSelectableItemCount()
               ? hunter->selectableItems[static_cast<size_t>(hunter->selectedItem)]
               : nullptr;
}

const char* ItemName(CItem* item) {
    const CItemProfile* p = item ? item->GetProfile() : nullptr;
    return p ? p->name.c_str() : "(none)";
}

// What a hunter carries into the world: the holder it sits in, the item in hand and every
// item set up in the world, one line each, prefixed.
void ReportEquipment(const std::string& prefix, CHunter* hunter) {
    if (!hunter) return;
    if (const CPhysicsBody* body = hunter->GetBody()) {
        const float* p = body->GetPosition();
        std::printf("%s at: %.2f %.2f %.2f\n", prefix.c_str(), p[0], p[1], p[2]);
    }
    std::printf("%s holder: %s\n", prefix.c_str(), hunter->GetHolder() ? ItemName(hunter->GetHolder()) : "none");
    CItem* inHand = InHand(hunter);
    std::printf("%s in hand: %s\n", prefix.c_str(), inHand ? ItemName(inHand) : "none");
    for (int i = 0; i < hunter->GetItemCount(); ++i) {
        CItem* item = hunter->GetItem(i);
        if (const float* at = item ? item->GetPlacedPosition() : nullptr)
            std::printf("%s %s: %.1f %.1f\n", prefix.c_str(), ItemName(item), at[0], at[2]);
    }
}

// A hunter's ride as one line: how many of his vehicle-kind holders report themselves occupied,
// his body's place, the place of the holder he sits in (else the last one he sat in), his
// movement record (radius, standing height, top speed) and that holder's name.
void ReportRide(const std::string& prefix, CHunter* hunter, CItem* shown) {
    const CPhysicsBody* body = hunter ? hunter->GetBody() : nullptr;
    if (!body) return;
    int occupied = 0;
    for (int i = 0; i < hunter->GetItemCount(); ++i)
        if (CItem* item = hunter->GetItem(i); item && item->GetType(2) == ITEM_VEHICLE && item->IsActive()) ++occupied;
    const float* p = body->GetPosition();
    const float* at = shown ? shown->GetPlacedPosition() : nullptr;
    const CPhysicsState* state = body->GetState();
    std::printf("%s ride: occupied %d at %.2f %.2f %.2f holder at %.2f %.2f movement %.2f %.2f %.2f in %s\n",
                prefix.c_str(), occupied, p[0], p[1], p[2], at ? at[0] : 0.0f, at ? at[2] : 0.0f, state->radius,
                state->eyeHeight, state->maxSpeed, hunter->GetHolder() ? ItemName(hunter->GetHolder()) : "none");
}

// The action the local hunter is offered, as its HUD names it without the prefix.
std::string OfferText(CHunter* hunter) {
    CItem* holder = hunter->GetHolder();
    switch (hunter->action) {
    case HUNTER_ACTION_TROPHY: return "Get trophy";
    case HUNTER_ACTION_DRIVE: return std::string("Drive ") + ItemName(hunter->GetItem(hunter->actionTarget));
    case HUNTER_ACTION_ENTER: return std::string("Enter ") + ItemName(hunter->GetItem(hunter->actionTarget));
    case HUNTER_ACTION_STOP_DRIVING: return std::string("Stop driving ") + (holder ? ItemName(holder) : "(none)");
    case HUNTER_ACTION_LEAVE: return std::string("Leave ") + (holder ? ItemName(holder) : "(none)");
    default: return "none";
    }
}

const char* WeatherName(int kind) {
    switch (kind) {
    case WEATHER_RAIN: return "rain";
    case WEATHER_SNOW: return "snow";
    default: return "none";
    }
}

// The local hunter's running stamina as the report gives it: his running limit in seconds
// (from his profile and Hardiness), and the times since he spawned when he first ran forward,
// first became tired and was first forced to walk.
struct tagStamina {
    double spawnTime = -1.0;
    bool rested = false, ran = false, tired = false, exhausted = false;
    void Spawned(CHunter* hunter) {
        spawnTime = g_pGame->runTime;
        rested = ran = tired = exhausted = false;
        if (hunter && hunter->profile) {
            const CHunterProfile* p = hunter->profile;
            const float limit = p->minRunningToTired + (p->maxRunningToTired - p->minRunningToTired) * hunter->skills[SKILL_HARDINESS];
            std::printf("running limit: %.2f\n", limit);
        }
    }
    void Frame(CHunter* hunter) {
        if (!hunter || spawnTime < 0.0) return;
        const double t = g_pGame->runTime - spawnTime;
        if (!ran && hunter->running && g_pGame->IsActionActive(ACTION_MOVE_FORWARD)) {
            ran = true;
            std::printf("runs from: %.2f\n", t);
        }
        // A hunter comes into the world tired until his first step of fatigue has run.
        if (!hunter->tired) rested = true;
        if (rested && !tired && hunter->tired) {
            tired = true;
            std::printf("tired at: %.2f\n", t);
            std::fflush(stdout);
        }
        if (!exhausted && hunter->IsExhausted()) {
            exhausted = true;
            std::printf("forced to walk at: %.2f\n", t);
            std::fflush(stdout);
        }
    }
};

// Between two maps of a joined server the results restart the client, and the server's next
// level start is loaded by the loading screen as the menus have it. Once the level is in and
// the server has welcomed the client, the runner stands in for the lobby and the locker: it
// hands over to the hunt, whose next frame spawns the hunter.
// The local hunter's own prints among the client's marks (laid within a few units of him), and
// the ground cover of cells the camera comes back to, held against what the cell held before.
class CSurroundingsWatch {
public:
    void Frame(CGameClient* client, CHunter* local) {
        if (!client) return;
        CClientSurroundings& s = client->GetSurroundings();
        const float* at = local && local->GetBody() ? local->GetBody()->GetPosition() : nullptr;
        std::map<const CFootstepMark*, float> now;
        for (const CFootstepMark* m : s.marks) {
            now[m] = m->GetStartTime();
            auto seen = marks.find(m);
            if (seen != marks.end() && seen->second == m->GetStartTime()) continue;
            // A new mark where one of his went in the same frame.
            if (seen != marks.end() && own.count(m)) Gone(seen->second);
            const float* p = m->GetPosition();
            if (at && std::hypot(p[0] - at[0], p[2] - at[2]) < 6.0f) {
                own.insert(m);
                ++ownLaid;
            } else {
                own.erase(m);
            }
        }
        // A print that went: how long it lay, in the game's running time.
        for (auto it = own.begin(); it != own.end();) {
            if (now.count(*it)) {
                ++it;
                continue;
            }
            Gone(marks[*it]);
            it = own.erase(it);
        }
        marks.swap(now);
        if (at) {
            trail.push_back({at[0], at[2]});
            if (trail.size() > 30) trail.erase(trail.begin());
        }
        std::set<int> cells;
        for (const auto& cell : s.coverCells) {
            cells.insert(cell.first);
            if (shown.count(cell.first)) continue;
            std::vector<std::array<float, 7>> placed;
            for (COrvelModelInstance* i : cell.second) {
                float p[3], m[9];
                i->GetPosition(p);
                i->GetOrientation(m);
                placed.push_back({static_cast<float>(i->GetModelId()), p[0], p[1], p[2], m[0], m[2], i->GetScale()});
            }
            auto first = cover.find(cell.first);
            if (first == cover.end()) {
                cover.emplace(cell.first, placed);
            } else {
                ++coverBack;
                if (first->second != placed) ++coverChanged;
            }
        }
        shown.swap(cells);
    }
    // His own prints now, and how many of them lie behind him (against the way he went lately).
    void Report(CHunter* local) const {
        int behind = 0;
        if (local && local->GetBody() && trail.size() > 1) {
            const float* at = local->GetBody()->GetPosition();
            const float dx = trail.back()[0] - trail.front()[0], dz = trail.back()[1] - trail.front()[1];
            const float length = std::hypot(dx, dz);
            for (const CFootstepMark* m : own) {
                const float* p = m->GetPosition();
                if (length > 0.0f && ((p[0] - at[0]) * dx + (p[2] - at[2]) * dz) / length < 2.5f) ++behind;
            }
        }
        std::printf("own prints: %d behind: %d\n", static_cast<int>(own.size()), behind);
    }
    void Summary() const {
        std::printf("own prints laid: %d\nown prints left: %d\nown prints gone: %d after %.2f to %.2f s\n"
                    "cover cells back: %d\ncover cells changed: %d\n",
                    ownLaid, static_cast<int>(own.size()), ownGone, shortest, longest, coverBack, coverChanged);
    }

private:
    void Gone(float startTime) {
        const float lay = g_pGame->runTime - startTime;
        shortest = ownGone ? std::min(shortest, lay) : lay;
        longest = ownGone ? std::max(longest, lay) : lay;
        ++ownGone;
    }
    std::map<const CFootstepMark*, float> marks;   // every mark seen, with its start time
    std::set<const CFootstepMark*> own;
    std::vector<std::array<float, 2>> trail;        // his last places
    std::map<int, std::vector<std::array<float, 7>>> cover;
    std::set<int> shown;
    int ownLaid = 0, ownGone = 0, coverBack = 0, coverChanged = 0;
    float shortest = 0.0f, longest = 0.0f;
};

int HandOverNextMap() {
    CGame* game = g_pGame;
    CNetClient* net = g_pGameClient ? g_pGameClient->GetNetClient() : nullptr;
    if (!net || g_pGameClient->GetLocalHunter() || !game->GetWorld() || !net->IsReadySent() || !net->IsWelcomed())
        return 0;
    if (game->menuInterface && game->menuInterface->GetMode() == UI_HAND_OVER) return 0;
    game->StopInterface();
    if (!game->StartInterface(0)) return Fail("no interface for the next map");
    game->menuInterface->SetMode(UI_HAND_OVER);
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    tagOptions o;
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help")) {
            std::fputs(USAGE, stdout);
            return 0;
        }
    if (!ParseOptions(argc, argv, &o)) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    if (!std::getenv("KESTRELMARK_VIDEO")) ::setenv("KESTRELMARK_VIDEO", "null", 1);
    if (o.step > 0.0f) {
        g_sleepsForReal = !o.join.empty();
        SetTimeSource(&SteppedTime);
        SetSleepHook(&SteppedSleep);
    }
    CDisk::InitRoots();
    SetDefaultConfig();
    if (o.groundObjects >= 0) g_Config.groundObjects = o.groundObjects;
    g_pGame = new CGame;
    g_pOrvel = CreateOrvel("KM2003", "Orvel_default.cfg", "Game", nullptr, nullptr, nullptr, nullptr, 0, 0, 0);
    if (!g_pOrvel) {
        std::fprintf(stderr, "kmhunt: the engine could not be started\n");
        delete g_pGame;
        return 1;
    }
    InstallEngineSystems(g_pOrvel);
    g_pLog->SetOutputMode(LOG_TO_FILE | LOG_DEBUG);   // stdout is the report
    CStartSettings settings{};
    int ok = g_pGame->Init(settings);
    if (!ok) Fail("the game object could not be started");
    if (ok) {
        g_pGame->StopInterface();
        ok = StartHunt(o);
    }
    int frames = 0, started = 0, ended = 0, mostHunters = 0, mostScores = 0, maps = 0, restarts = 0, linger = -1;
    int hadHunter = 0;
    CItem* lastHolder = nullptr;
    std::map<int, CItem*> replicaHolders;   // agent id -> the holder it was last seen in
    std::map<int, CItem*> lastRides;        // agent id -> the last holder it sat in
    std::string lastOffer = "none";
    char last[160] = {0};
    tagStamina stamina;
    std::map<int, CItem*> inHands;          // agent id -> the item last seen in its hand
    std::map<std::pair<int, int>, float> useTimers;   // (agent id, item) -> the lure's use timer last seen
    std::string canUse = "none";
    int knockedOut = 0;
    CSurroundingsWatch surroundings;
    std::error_code noError;
    while (ok && frames < o.frames) {
        if (!o.until.empty() && std::filesystem::exists(o.until, noError)) break;
        if (o.step > 0.0f) {
            g_clock += o.step;
            if (o.pace > 0.0f) PaceFrame(o.pace);
        }
        if (!g_pGame->Frame()) break;
        ++frames;
        CHunter* local = g_pGameClient ? g_pGameClient->GetLocalHunter() : nullptr;
        if (local && !hadHunter) {
            ++maps;
            if (!started) {
                started = 1;
                ReportHunter("spawned");
                std::printf("weather: %s\n", WeatherName(g_pGameClient->GetSurroundings().weatherKind));
                stamina.Spawned(local);
            } else {
                const CLevelInfo* level = g_pGame->GetDatabase()->GetLevel(g_pGame->GetLevelIndex());
                std::printf("map %d: %s\n", maps, level && level->description ? level->description : "(none)");
                ReportHunter(("spawned on map " + std::to_string(maps)).c_str());
            }
            std::fflush(stdout);
            // A few more frames, so that the join request reaches the server.
            if (o.maps > 0 && maps >= o.maps) linger = 60;
        }
        if (started && !local && hadHunter && g_pGameClient) {
            ++restarts;
            std::printf("restarted: %d\n", restarts);
            std::fflush(stdout);
        }
        hadHunter = local ? 1 : 0;
        stamina.Frame(local);
        surroundings.Frame(g_pGameClient, local);
        for (const auto& entry : g_pGame->agents) {
            CAgent* agent = entry.second;
            if (!agent || agent->GetType(1) != AGENT_HUNTER) continue;
            auto* hunter = static_cast<CHunter*>(agent);
            auto seen = inHands.find(entry.first);
            if (seen != inHands.end() && seen->second == InHand(hunter)) continue;
            inHands[entry.first] = InHand(hunter);
            const CHunterRecord* record = hunter->GetPlayerRecord();
            const std::string who = !hunter->IsRemote() ? "local" : "replica " + (record ? record->name : std::string("?"));
            std::printf("%s takes up: %s\n", who.c_str(), InHand(hunter) ? ItemName(InHand(hunter)) : "none");
            std::fflush(stdout);
        }
        // A use of a lure (the call, the scent) starts its use timer, on the owner's machine
        // and, relayed, on every copy.
        for (const auto& entry : g_pGame->agents) {
            CAgent* agent = entry.second;
            if (!agent || agent->GetType(1) != AGENT_HUNTER) continue;
            auto* hunter = static_cast<CHunter*>(agent);
            for (int i = 0; i < hunter->GetItemCount(); ++i) {
                CItem* item = hunter->GetItem(i);
                if (!item || item->GetType(1) != ITEM_CALL) continue;
                const float timer = static_cast<CCall*>(item)->GetUseTimer();
                const std::pair<int, int> key(entry.first, i);
                auto seen = useTimers.find(key);
                const bool used = timer > (seen == useTimers.end() ? 0.0f : seen->second);
                useTimers[key] = timer;
                if (!used) continue;
                const CHunterRecord* record = hunter->GetPlayerRecord();
                const std::string who = !hunter->IsRemote() ? "local" : "replica " + (record ? record->name : std::string("?"));
                std::printf("%s uses: %s\n", who.c_str(), ItemName(item));
                std::fflush(stdout);
            }
        }
        // The item in hand while a press of the use key would be taken: raised, its use timer
        // (a lure's, a stand's) run out, the hunt begun and the hunter free to use items (a cue
        // for scripts that use it).
        if (local) {
            CItem* item = InHand(local);
            float timer = 0.0f;
            if (item && item->GetType(1) == ITEM_CALL) timer = static_cast<CCall*>(item)->GetUseTimer();
            else if (item && item->GetType(2) == ITEM_TRIPOD) timer = static_cast<CTripod*>(item)->GetUseTimer();
            const std::string now = item && item->IsRaised() && timer == 0.0f && local->CanUseItemsNow() &&
                                            !local->IsDead() && g_pGame->GetHuntTime() >= 0.0f
                                        ? ItemName(item)
                                        : "none";
            if (now != canUse) {
                canUse = now;
                std::printf("local can use: %s\n", canUse.c_str());
                std::fflush(stdout);
            }
            if (local->IsDead() != knockedOut) {
                knockedOut = local->IsDead();
                std::printf("local knocked out: %s\n", knockedOut ? "yes" : "no");
                std::fflush(stdout);
            }
        }
        if (local && local->GetHolder() != lastHolder) {
            lastHolder = local->GetHolder();
            std::printf("sits in: %s\n", lastHolder ? ItemName(lastHolder) : "none");
            if (lastHolder) lastRides[local->GetId()] = lastHolder;
            ReportRide("local", local, lastRides[local->GetId()]);
            std::fflush(stdout);
        }
        if (local && OfferText(local) != lastOffer) {
            lastOffer = OfferText(local);
            std::printf("offer: %s\n", lastOffer.c_str());
            std::fflush(stdout);
        }
        for (const auto& entry : g_pGame->agents) {
            CAgent* agent = entry.second;
            if (!agent || agent->GetType(1) != AGENT_HUNTER || !agent->IsRemote()) continue;
            auto* replica = static_cast<CHunter*>(agent);
            auto seen = replicaHolders.find(entry.first);
            if (seen == replicaHolders.end() ? !replica->GetHolder() : seen->second == replica->GetHolder()) continue;
            replicaHolders[entry.first] = replica->GetHolder();
            const CHunterRecord* record = replica->GetPlayerRecord();
            std::printf("replica %s sits in: %s\n", record ? record->name.c_str() : "?",
                        replica->GetHolder() ? ItemName(replica->GetHolder()) : "none");
            if (replica->GetHolder()) lastRides[entry.first] = replica->GetHolder();
            ReportRide("replica " + (record ? record->name : std::string("?")), replica, lastRides[entry.first]);
            std::fflush(stdout);
        }
        if (started && !local && g_pGameClient && !g_pGameClient->IsHost()) HandOverNextMap();
        if (linger >= 0 && linger-- == 0) break;
        if (started && o.report > 0 && frames % o.report == 0) {
            ReportHunter("position");
            surroundings.Report(local);
            if (local) ReportRide("local", local, lastRides[local->GetId()]);
            for (const auto& entry : g_pGame->agents) {
                CAgent* agent = entry.second;
                if (!agent || agent->GetType(1) != AGENT_HUNTER || !agent->IsRemote()) continue;
                auto* replica = static_cast<CHunter*>(agent);
                if (replica->GetHolder()) lastRides[entry.first] = replica->GetHolder();
                const CHunterRecord* record = replica->GetPlayerRecord();
                ReportRide("replica " + (record ? record->name : std::string("?")), replica, lastRides[entry.first]);
            }
            std::fflush(stdout);
        }
        if (started && !g_pGameClient) {
            ended = 1;
            break;
        }
        int hunters = 0;
        for (const auto& entry : g_pGame->agents)
            if (entry.second && entry.second->GetType(1) == AGENT_HUNTER) ++hunters;
        if (hunters > mostHunters) mostHunters = hunters;
        if (CNetServer* server = g_pGameServer ? g_pGameServer->GetNetServer() : nullptr) {
            const int scores = static_cast<int>(server->GetScoreMap().size());
            if (scores > mostScores) mostScores = scores;
        }
        if (CHunter* hunter = g_pGameClient ? g_pGameClient->GetLocalHunter() : nullptr; hunter && hunter->GetBody()) {
            const float* p = hunter->GetBody()->GetPosition();
            std::snprintf(last, sizeof(last), "last: %.2f %.2f %.2f yaw %.2f\n", p[0], p[1], p[2], hunter->GetBody()->GetYaw());
        }
    }
    std::fputs(last, stdout);
    if (CGameClient* client = g_pGameClient) {
        CClientSurroundings& world = client->GetSurroundings();
        size_t cover = 0;
        for (const auto& cell : world.coverCells) cover += cell.second.size();
        std::printf("footprints: %d\nground cover: %d\n", static_cast<int>(world.marks.size()), static_cast<int>(cover));
        surroundings.Summary();
    }
    if (g_pGame) {
        ReportEquipment("local", g_pGameClient ? g_pGameClient->GetLocalHunter() : nullptr);
        for (const auto& entry : g_pGame->agents) {
            CAgent* agent = entry.second;
            if (!agent || agent->GetType(1) != AGENT_HUNTER || !agent->IsRemote()) continue;
            auto* replica = static_cast<CHunter*>(agent);
            const CHunterRecord* record = replica->GetPlayerRecord();
            ReportEquipment("replica " + (record ? record->name : std::string("?")), replica);
        }
    }
    std::printf("most hunters: %d\nmost score records: %d\nmaps: %d\n", mostHunters, mostScores, maps);
    std::printf("frames: %d\nhunt ended: %s\n", frames, ended ? "yes" : "no");
    int exitCode = ok && started ? 0 : 1;
    if (g_pGame->HasFatalError()) exitCode = 1;
    if (CDatabase* db = g_pGame->GetDatabase(); ended && db && db->GetCurrentHunt())
        std::printf("hunts after: %d\n", db->GetCurrentHunt()->hunts);
    // The game's own shutdown ends a hunt still running (banking it) and saves the players.
    g_pGame->Shutdown();
    if (g_pOrvel->Shutdown() != 0) exitCode = 1;
    delete g_pGame;
    g_pGame = nullptr;
    DestroyOrvel(g_pOrvel);
    g_pOrvel = nullptr;
    ClearEngineSystems();
    std::fflush(stdout);
    return exitCode;
}
