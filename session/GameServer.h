#pragma once
#include <map>
#include <string>
#include <vector>
#include "net/ServerInfo.h"

class CNetServer;

// The authoritative side of a hunt; also runs a single-player hunt, then without network.
// Each frame: SetFrameTime, ReceiveAll, Update, later SendAll.
class CGameServer {
public:
    static constexpr int DEFAULT_PORT = 23456;
    // Wrong passwords one address may send within PASSWORD_WINDOW seconds; later attempts in
    // that window are turned away without a refused slot.
    static constexpr int PASSWORD_ATTEMPTS = 5;
    static constexpr float PASSWORD_WINDOW = 60.0f;

    CGameServer();
    ~CGameServer();
    CGameServer(const CGameServer&) = delete;
    CGameServer& operator=(const CGameServer&) = delete;

    int Start();                          // 0: "Could not start CGameServer!" at the caller
    int Init(const char* serverName);     // network server on the server port; 0 on failure
    void Stop();                          // ends the network side
    void Shutdown() { Stop(); }
    int Update();                         // 0 when the end of a map or the next level failed
    int ReceiveAll();
    int SendAll();
    int AcceptNewClient();                // 1 nobody waiting or admitted, 0 turned away
    void ProcessDisconnections();
    void SetFrameTime(float clock, float previousClock, float frameTime);
    void ResetTimers();
    void StartEndCountdown();
    int EndMap();
    void UpdateServerInfo();              // publishes the status record when it changed
    int LoadMOTD(const char* fileName);   // the message of the day; 0 when it cannot be read
    int KickPlayer(const char* name);     // 1 when a connection of that name (or "<id>") was kicked
    // The level a dedicated server loads next with random maps: a random one that does not
    // carry "dont_rand_this_map" (the first drawn when all do).
    int ChooseRandomLevel();

    CNetServer* GetNetServer() const { return netServer; }
    const char* GetMOTD() const { return motd; }
    float GetMatchTime() const { return matchTime; }
    const CServerInfo* GetServerInfo() const { return &serverInfo; }
    int IsMapOver() const { return mapOver; }
    int IsActive() const { return active; }
    int IsEndCountdownRunning() const { return endCountdownOn; }
    float GetNextMapTime() const { return nextMapTime; }
    // The version test of a connect request and its name cleaned, as admission takes them:
    // 1 with out filled (both texts end within their fields), 0 for a wrong game version.
    static int ReadConnectRequest(const unsigned char* data, int length, struct CConnectRequest* out);
    // The UDP port Init binds: DEFAULT_PORT, or KESTRELMARK_PORT when that holds a port number.
    static int ServerPort();
    // Admitted connections that were not refused: what the player limit and the status count.
    int CountPlayers() const;

private:
    // 1 when this address has used up its wrong passwords for now.
    int PasswordAttemptsExhausted(const std::string& address);
    void RecordWrongPassword(const std::string& address);

    float frameTime = 0.0f;
    float previousClock = 0.0f, clock = 0.0f;
    int active = 0;
    CNetServer* netServer = nullptr;
    int endCountdownOn = 0;
    float endCountdown = 0.0f;
    float matchTime = 0.0f;
    float nextMapTime = 3.4028235e38f;
    int mapOver = 1;
    CServerInfo serverInfo;
    int published = 0;
    int reporting = 0;   // master-server reporting runs
    char motd[256] = {0};
    std::map<std::string, std::vector<float>> wrongPasswords;   // address -> clock of each attempt
};
