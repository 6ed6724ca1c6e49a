#pragma once
#include "net/ServerInfo.h"

class CNetServer;

// The authoritative side of a hunt; also runs a single-player hunt, then without network.
// The game object and the frame use the operations below.
class CGameServer {
public:
    CGameServer();
    ~CGameServer();

    int Start();                          // 0: "Could not start CGameServer!" at the caller
    int Init(const char* serverName);     // network server on port 23456; 0 on failure
    void Update();                        // per-frame server logic
    void ReceiveAll();
    void SendAll();

    void SetFrameTime(float runTime, float previousRunTime, float frameTime);
    void ResetTimers();
    float GetMatchTime() const;           // negative during the warm-up
    int IsMapOver() const;
    int KickPlayer(const char* name);     // 1 when a connection of that name was dropped
    int LoadMOTD(const char* fileName);   // the message of the day; 0 when it cannot be read
    const char* GetMOTD() const { return motd; }
    void Stop();                          // ends the network side
    void UpdateServerInfo();              // publishes the status record when it changed
    const CServerInfo* GetServerInfo() const { return &serverInfo; }
    CNetServer* GetNetServer() const { return netServer; }

private:
    CServerInfo serverInfo;
    CNetServer* netServer = nullptr;
    float runTime = 0.0f, previousRunTime = 0.0f, frameTime = 0.0f;
    float matchTime = 0.0f;
    int active = 0;                       // the engine's network server was started
    int published = 0;
    char motd[256] = {0};
};
