#pragma once
#include <map>
#include <string>
#include <vector>
#include "net/AnimalHitEvent.h"
#include "net/NetPeer.h"
#include "net/PlayerResult.h"

class CHunter;
class CNetPipe;
class CNetPipeList;
class COrvelNetClient;

// The client end of the game protocol: owns the client's three channels, translates the
// server's agent ids into the client's own, queues the local player's events between two
// sends and applies what the server sends (NetClientDispatch.cpp).
class CNetClient : public CNetPeer {
public:
    // The three channels, in channel order.
    struct CPipes {
        CNetPipe* secure = nullptr;
        CNetPipe* nonSecure = nullptr;
        CNetPipeList* scores = nullptr;
    };

    // transport: the engine's client; null takes the running engine's.
    explicit CNetClient(COrvelNetClient* transport = nullptr);
    ~CNetClient() override;

    int Init() override;
    void Shutdown() override;
    int Receive() override;
    int Send() override;
    int IsServerSide() override { return 0; }

    int SendReady();
    int IsReadySent() const { return readySent; }
    void SetReadySent(int flag) { readySent = flag; }
    int IsWelcomed() const { return welcomed; }
    // Queues the join request for the local hunter once; 0 when a hunter is already set or
    // the request cannot be encoded.
    int SendJoinRequest(CHunter* hunter);
    int ResetForNewMatch(const std::vector<CPlayerResult>& results);
    // The client's id for a server id, -1 when unknown; erase removes the entry.
    int MapRemoteId(int serverId, int erase);
    const CPipes& GetPipes() const { return pipes; }
    int GetTimeLimit() const { return timeLimit; }
    CHunter* GetHunter() const { return hunter; }

    // The local player's events, sent at the next send.
    void QueueItemUse(int item, const float position[3], float yaw, float pitch, const float viewPosition[3],
                      const float viewDirection[3]);
    void QueueSelectItem(int item);
    void QueueAction(int action, int param, const float position[3], float yaw, float pitch);
    void QueueAnimalHit(int animalNetId, int area, float damage, float distance);
    void QueueChatLine(const char* text);

    // The two receive dispatchers (NetClientDispatch.cpp): 1, or 0 on a fatal error.
    int ProcessSecureMessages();
    int ProcessNonSecureMessages();

    // Queue sizes, for the session and tests.
    int GetQueuedItemUses() const { return static_cast<int>(itemUses.size()); }
    int GetQueuedActions() const { return static_cast<int>(actions.size()); }
    int GetQueuedSelections() const { return static_cast<int>(itemSelections.size()); }
    int GetQueuedHits() const { return static_cast<int>(animalHits.size()); }
    int GetQueuedChat() const { return static_cast<int>(chat.size()); }

private:
    // STALE: a whole message whose target is already gone; a bad packet, but the record's
    // later messages still apply.
    enum : int { HANDLED = 0, BAD = 1, FATAL = 2, STALE = 3 };

    int SendSecureMessages();
    int SendNonSecureMessages();
    COrvelNetClient* Transport() const;

    // One message each; *used is the bytes it took. HANDLED, BAD (line logged) or FATAL.
    int DispatchSecure(int category, int id, const unsigned char* data, int length, int* used);
    int DispatchNonSecure(int category, int id, const unsigned char* data, int length, int* used);
    int SessionMessage(int id, const unsigned char* data, int length, int* used);
    int AnimalMessage(int id, const unsigned char* data, int length, int* used);
    int HunterMessage(int id, const unsigned char* data, int length, int* used);

    COrvelNetClient* transport = nullptr;
    CPipes pipes;
    CHunter* hunter = nullptr;
    int readySent = 0;
    int welcomed = 0;
    std::map<int, int> idMap;
    std::vector<CAnimalHitEvent> animalHits;
    std::vector<std::string> chat;
    int timeLimit = 0;
};
