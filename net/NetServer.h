#pragma once
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "net/NetPeer.h"
#include "net/PlayerResult.h"
#include "net/ScoreRecord.h"

class CAgent;
class CHunter;
class CNetServerClient;
class COrvelNetServer;
struct CConnectRequest;

// The running kick vote.
struct CVoteState {
    int active = 0;
    int target = -1;        // engine client id of the player to be kicked
    int required = 0;
    int yes = 0;
    int no = 0;
    float secondsLeft = 0.0f;
    char callerName[512] = {0};
    char question[512] = {0};
};

// The network half of the authoritative side: one connection per admitted engine client
// (keyed by its id, ascending ids are the order of every walk), the score records, kick
// votes, kicks and bans until the end of the map, and the end-of-match results.
// The listen server's own player has no connection: it counts under LISTEN_HOST_ID.
class CNetServer : public CNetPeer {
public:
    static constexpr int LISTEN_HOST_ID = 9999999;
    static constexpr int MAX_TEXT = 255;   // the longest text a message carries

    using ClientMap = std::map<int, CNetServerClient*>;
    using ScoreMap = std::map<int, CScoreRecord>;

    // What the connections' sends of one Update share: the game's agents in id order, each
    // with its state message once a send has written it, and where each one's body is (x, y,
    // z by the same index; NaN for an agent without one, and one NaN place more after the
    // last agent's). version changes whenever the agents (ids or objects) differ from the
    // last frame's. It lives only inside Update, and is made again when a connection leaves
    // there (its hunter goes with it).
    struct CSendFrame {
        static constexpr int STATE_ROOM = 48;   // an animal's or a hunter's state message
        struct CAgentEntry {
            int id = 0;
            CAgent* agent = nullptr;
            int stateType = 0;   // the kind of state in state[], 0 while none is written
            int stateLength = 0;
            unsigned char state[STATE_ROOM];
        };
        unsigned int version = 0;
        std::vector<CAgentEntry> agents;
        std::vector<float> x, y, z;
    };

    // transport: the engine's server; null takes the running engine's.
    explicit CNetServer(COrvelNetServer* transport = nullptr);
    ~CNetServer() override;

    int Init() override;
    void Shutdown() override { RemoveAllClients(); }
    int Receive() override;
    int Send() override { return Update(); }
    int IsServerSide() override { return 1; }

    int AddClient(int id, const CConnectRequest& request, int refused, const char* address);
    void RemoveClient(int id);
    CNetServerClient* GetClient(int id) const;
    void RemoveAllClients();
    int GetClientCount() const { return static_cast<int>(clients.size()); }
    int AllClientsHaveHunters() const { return hunterCount == GetClientCount(); }
    const ScoreMap& GetScoreMap() const { return scores; }
    // The records as they go out (CScoreRecord::Write), SIZE bytes each in the order of the
    // map, written once per change of the records rather than once per connection.
    const std::vector<unsigned char>& GetScoreBytes();
    // The keys of GetScoreBytes' records, in its order.
    const std::vector<int>& GetScoreKeys();
    // Counts the writes of GetScoreBytes that changed a byte or a key (call GetScoreBytes
    // first). When the keys are those of the version before, GetScoreChanges names the records
    // that changed since it; else GetScoreKeysChanged is 1.
    unsigned int GetScoreVersion() const { return scoreVersion; }
    const std::vector<int>& GetScoreChanges() const { return scoreChangedRecords; }
    int GetScoreKeysChanged() const { return scoreKeysChanged; }
    // The frame of the Update under way; null outside it.
    CSendFrame* GetSendFrame() { return sendFrameOn ? &sendFrame : nullptr; }
    const ClientMap& GetClientMap() const { return clients; }

    // Shown locally, then queued on every connection; cut to MAX_TEXT characters.
    void BroadcastText(const char* text, int flag);
    int FindClientByName(const char* text) const;   // client id or -1
    int KickClient(int id);
    int IsBanned(const char* address) const;
    void ClearBanList() { bans.clear(); }

    int StartKickVote(int target, int caller);
    int CastVote(int voter, int yes);
    bool HasVoted(int voter) const { return voters.count(voter) != 0; }
    int BroadcastVoteState();
    const CVoteState& GetVoteState() const { return vote; }

    int SendLevelStartToAll(const char* level);
    void RebuildScoreRecords();
    int Update();
    int WriteEndOfMatchLog();
    // The results as the end of a map builds them (connections first, the host last).
    std::vector<CPlayerResult> BuildResults() const;

    // Event fan-out onto the connections' queues.
    void BroadcastItemUse(int owner, int hunterId, int item, const float position[3], float yaw, float pitch,
                          const float viewPosition[3], const float viewDirection[3]);
    void BroadcastSelectItem(int owner, int hunterId, int item);
    void BroadcastAction(int owner, int hunterId, int action, int param, const float position[3], float yaw,
                         float pitch);
    void BroadcastKnockOut(int owner, int hunterId);
    void BroadcastAnimalWound(int animalId, int hunterId, int area, float value);
    void BroadcastAnimalDeath(int animalId, int killerId, int cause, float value);
    void BroadcastAnimalDroppings(int animalId);
    void BroadcastAnimalSound(int animalId, int sound);
    void BroadcastAnimalLookAt(int animalId, const float point[3], float duration);
    void BroadcastAnimalLookAround(int animalId);
    void MarkWindChanged();

    COrvelNetServer* Transport() const;
    // The local time the end-of-match log shows; tests fix it.
    static std::time_t (*clock)();

private:
    void Tally();
    void FillRecord(CScoreRecord* record, const char* name, CHunter* hunter) const;
    static void FillResult(CPlayerResult* result, CHunter* hunter);
    static int IsListenServer();
    void MakeSendFrame();

    COrvelNetServer* transport = nullptr;
    ClientMap clients;
    ScoreMap scores;
    unsigned int scoreChanges = 1;     // counts changes of scores
    unsigned int scoreBytesAt = 0;     // the count scoreBytes were written at
    std::vector<unsigned char> scoreBytes;
    std::vector<int> scoreKeys;
    unsigned int scoreVersion = 0;
    std::vector<int> scoreChangedRecords;   // indices into scoreKeys
    std::vector<int> scoreChangesNow;
    int scoreKeysChanged = 1;
    std::vector<unsigned char> scoreBytesBefore;
    CSendFrame sendFrame;
    int sendFrameOn = 0;
    int hunterCount = 0;
    std::vector<std::string> bans;
    CVoteState vote;
    std::set<int> voters;
};
