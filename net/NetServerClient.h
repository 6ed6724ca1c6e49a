#pragma once
#include <string>
#include <vector>
#include "net/AnimalEvent.h"
#include "net/AnimalSoundEvent.h"
#include "net/ConnectRequest.h"
#include "net/LookAtEvent.h"
#include "net/NetPeer.h"
#include "net/NetServer.h"
#include "net/PlayerResult.h"

class CAgent;
class CHunter;
class CNetPipe;
class CNetPipeList;
class CNetServer;

// What a connection has told its client about the agents it knows, by ascending id: one
// slot in each array per agent (kept side by side so that a send can test four at a time).
struct CKnownAgents {
    std::vector<int> ids;
    std::vector<int> types;       // 1 animal, 2 hunter
    std::vector<int> sent;        // a state went out
    std::vector<float> x, y, z;   // where the agent was at the last state sent
    std::vector<float> time;      // of the last state sent

    std::size_t Size() const { return ids.size(); }
    void Insert(std::size_t at, int id, int type);
    void Erase(std::size_t at);
    void Clear();
};

// One remote player's connection on the server: its three channels, its connect request,
// its hunter once it joined, what its client knows of the world, and its outgoing queues.
// Receive applies what the client sent; Send writes the level start, the secure schedule,
// the non-secure schedule and the score records.
class CNetServerClient : public CNetPeer {
public:
    // Queued events a client that never reads may collect before it is dropped.
    static constexpr std::size_t MAX_QUEUED = 4096;
    static constexpr double REFUSED_LINGER = 60.0;   // seconds a refused client is kept

    CNetServerClient(int clientId, const CConnectRequest& request, CNetServer* server, int refused,
                     const char* address);
    ~CNetServerClient() override;

    int Init() override;
    int Receive() override;
    int Send() override;
    int IsServerSide() override { return 1; }

    int GetClientId() const { return clientId; }
    CHunter* GetHunter() const { return hunter; }
    const CConnectRequest& GetConnectData() const { return request; }
    const char* GetPlayerName() const { return request.name; }
    const char* GetAddress() const { return address.c_str(); }
    int IsRefused() const { return refused; }
    int IsReady() const { return ready; }
    int IsWelcomed() const { return welcomeSent; }
    bool IsForeignHunter(int type, int agentId) const;
    CNetPipe* GetSecurePipe() const { return securePipe; }
    CNetPipe* GetNonSecurePipe() const { return nonSecurePipe; }
    // The score list as it goes out: what Send held back is put into it first.
    CNetPipeList* GetScorePipe() {
        PutHeldScores();
        return scorePipe;
    }
    float GetScoreLatency() const;   // the score list's, in seconds
    // Puts into the score list the records Send held back (Send keeps the changes of the
    // frames between the list's datagrams and puts them when one is taken or the list read).
    void PutHeldScores();
    // What the client was told of each agent, by ascending id.
    const CKnownAgents& GetKnownAgents() const { return known; }
    bool KnowsAgent(int id) const;

    int SendLevelStart(const char* level);
    int SendVoteState(const char* caller, const char* question, int required, int yes, int no, float secondsLeft);
    int SendMatchResults(const std::vector<CPlayerResult>& results);

    void QueueItemUse(const CItemUseEvent& event);
    void QueueSelectItem(const CItemSelectEvent& event);
    void QueueAction(const CActionEvent& event);
    void QueueKnockOut(int hunterId);
    void QueueAnimalEvent(int type, int animalId, int hunterId, int cause, float value);
    void QueueAnimalDroppings(int animalId);
    void QueueAnimalLookAt(int animalId, const float point[3], float duration);
    void QueueAnimalLookAround(int animalId);
    void QueueAnimalSound(int animalId, int sound);
    void SetWindChanged() { windChanged = 1; }
    void QueueChatLine(const char* text, int flag);   // cut to 255 characters

    // The state of a ready client on a loaded level, without a level: for tests and fuzzing.
    void SetReadyOnLevel() { ready = levelLoaded = 1; }

    // Whether the state of an agent that is out of reach, and was when its state went out
    // lastDistance2 (squared) from the hunter since seconds ago, is due again: after 2 s near
    // the hunter, up to 5 s across the span of the world.
    static bool FarStateDue(double since, float lastDistance2, float span);
    // On, a send inside the server's Update works out four known agents at a time whether
    // their states are due, and passes over the rest; off, it asks each agent in turn as a
    // send outside one does (the plain way, for tests that compare them).
    static void SetSendShortcuts(bool on);

    // The two receive dispatchers: 1, or 0 when the connection must go.
    int ProcessSecureMessages();
    int ProcessNonSecureMessages();

private:
    enum : int { HANDLED = 0, BAD = 1, DROP = 2 };

    int DispatchSecure(int category, int id, const unsigned char* data, int length, int* used);
    int DispatchNonSecure(int category, int id, const unsigned char* data, int length, int* used);
    int JoinRequest(const unsigned char* data, int length, int* used);
    void ChatCommand(const char* text);
    int SendSecureMessages();
    int SendSpawns(unsigned char* buffer, int room);
    int SendRemovals(unsigned char* buffer, int room);
    int SendNonSecureMessages();
    void SendScoreRecords();
    // frameSlots made for frame, unless they are still those of its version and of known.
    void MapFrameSlots(const CNetServer::CSendFrame& frame);
    int Queue(CNetPipe* pipe, int n, const unsigned char* buffer);
    void ResetMatchState();
    // Refuses more queued events once a client has let MAX_QUEUED pile up.
    bool Overflowing();

    int clientId = -1;
    CNetPipe* securePipe = nullptr;
    CNetPipe* nonSecurePipe = nullptr;
    CNetPipeList* scorePipe = nullptr;
    CNetServer* server = nullptr;
    CHunter* hunter = nullptr;
    CConnectRequest request;
    double startTime = 0.0;
    int refused = 0;
    int ready = 0;
    int levelStartSent = 0;
    int levelLoaded = 0;
    int welcomeSent = 0;
    CKnownAgents known;
    // Where each known agent is in the server's send frame (-1: not there), as last mapped:
    // for the frame version and the count of changes to known then.
    std::vector<int> frameSlots;
    unsigned int knownChanges = 0, slotsVersion = 0, slotsChanges = 0;
    int slotsMapped = 0;
    std::vector<CAnimalEvent> animalEvents;
    std::vector<int> droppings;
    double timeOfDayTime = 0.0, matchTimeTime = 0.0;
    int windChanged = 0;
    std::vector<CLookAtEvent> lookAts;
    std::vector<int> lookArounds;
    std::vector<CAnimalSoundEvent> animalSounds;
    std::vector<std::string> chatLines;
    std::vector<int> chatFlags;
    std::string address;
    int overflowed = 0;
    std::vector<int> sentAnimals;   // ascending; reused by each non-secure send
    // The agents known was last matched against (spawns and removals sent): the send
    // frame's version and this connection's hunter then. Unchanged, the match is skipped.
    int agentsMatched = 0;
    unsigned int matchedVersion = 0;
    const CHunter* matchedHunter = nullptr;
    // The version of the server's score records last put into scorePipe, once any was.
    int scoresPut = 0;
    unsigned int scoreVersionPut = 0;
    // The list as the puts of every Send would have left it (heldKeys, their records in that
    // order): the records changed since the list was last put into, and whether any put
    // would have changed the list (then it is marked changed, as such a put marks it).
    std::vector<int> heldKeys;
    std::vector<unsigned char> heldRecords;
    std::vector<int> heldChanged;
    std::vector<unsigned char> heldDirty;   // by record: in heldChanged
    int heldChange = 0;
};
