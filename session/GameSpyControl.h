#pragma once
#include <string>
#include <vector>
#include "engine/QueryKit.h"

class CNetServer;
struct CPreyEntry;

// The game's side of the master-server reporting: starts and stops the query kit, tells it
// the server's state each frame and answers its four reports with key/value pairs. Owned by
// the game server while it publishes.
class CGameSpyControl {
public:
    static constexpr const char* GAME_NAME = "kmrk2003";
    enum : int { STATE_NONE = -1, STATE_WAIT = 1, STATE_OPEN_PLAYING = 2, STATE_DEBRIEFING = 3 };

    CGameSpyControl();
    ~CGameSpyControl();
    CGameSpyControl(const CGameSpyControl&) = delete;
    CGameSpyControl& operator=(const CGameSpyControl&) = delete;

    // 0 when already running or the kit fails (no free query port, a bad master address).
    int Init();
    int Think();
    int Shutdown();
    int IsInitialized() const { return initialized; }
    int GetLastState() const { return lastState; }
    int GetQueryPort() const { return kit.GetPort(); }
    // The server whose connections the player report lists; the game server's when none is given.
    void UseNetServer(CNetServer* server) { netServer = server; }

    // The reports: whole "\key\value" pairs within room (a NUL included); a pair that does
    // not fit ends the report there.
    void ReportBasic(char* out, int room);
    void ReportInfo(char* out, int room);
    void ReportRules(char* out, int room);
    void ReportPlayers(char* out, int room);
    int ComputeState() const;
    // "Moose (2 male and 1 female), Wolf (3 either sex)": the entries with a limit.
    static std::string BagLimitText(const std::vector<CPreyEntry>& entries);

    static void OnBasicQuery(char* out, int room, void* user);
    static void OnInfoQuery(char* out, int room, void* user);
    static void OnRulesQuery(char* out, int room, void* user);
    static void OnPlayersQuery(char* out, int room, void* user);

private:
    int initialized = 0;
    int lastState = STATE_NONE;
    CNetServer* netServer = nullptr;
    CQueryKit kit;
};
