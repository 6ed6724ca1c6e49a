#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CQueryRateLimiter;

// The master-server query and reporting kit: a UDP query port (the first free one from a base
// port, a bounded search) that answers server browsers' backslash key/value queries
// ("\basic\", "\info\", "\rules\", "\players\", "\status\", "\echo\<text>", "\secure\<text>")
// with the game's reports, and heartbeats to a master server when one is set. Every call is
// non-blocking except Init, which may look the master's name up.
class CQueryKit {
public:
    // A report callback writes whole "\key\value" pairs into out, at most room - 1 bytes and
    // a NUL.
    using Report = void (*)(char* out, int room, void* user);
    struct CCallbacks {
        Report basic = nullptr, info = nullptr, rules = nullptr, players = nullptr;
    };

    static constexpr int PORT_SEARCH = 100;       // ports tried from the base
    static constexpr int MAX_DATAGRAM = 1400;     // bytes of one answer datagram
    static constexpr int MAX_DATAGRAMS = 16;      // datagrams of one answer
    static constexpr int MAX_QUERY = 256;         // longer queries are not answered
    static constexpr int REPORT_ROOM = 8192;      // room each report callback gets
    static constexpr int DEFAULT_MASTER_PORT = 27900;
    static constexpr double HEARTBEAT_INTERVAL = 300.0;
    static constexpr int MAX_RECEIVES_PER_THINK = 64;

    enum : int { OK = 0, NO_PORT = 1, BAD_MASTER = 2, ALREADY = 3 };

    CQueryKit();
    ~CQueryKit();
    CQueryKit(const CQueryKit&) = delete;
    CQueryKit& operator=(const CQueryKit&) = delete;

    // master: "host[:port]", or null/empty for none (then nothing is ever sent unasked).
    int Init(const char* gameName, const char* secretKey, int basePort, const char* master,
             const CCallbacks& callbacks, void* user);
    void StateChanged();   // a heartbeat that says the state changed
    void Think();          // answers the waiting queries; the periodic heartbeat
    void SendExiting();    // tells the master the server is going away
    void Shutdown();
    int GetPort() const { return port; }
    int IsRunning() const { return socket >= 0; }

    // The keys of a well-formed query, in order ("echo" and "secure" followed by their
    // text); 0 for anything else, which gets no answer.
    static int ParseQuery(const char* data, int length, std::vector<std::string>* keys);
    // Answer datagrams of a run of pairs, cut at pair boundaries; each ends in
    // "\queryid\<id>.<n>", the last has "\final\" before it.
    static void SplitAnswer(const std::string& pairs, int queryId, std::vector<std::string>* datagrams);
    // The text a value becomes: a backslash turns into "/", control characters into blanks.
    static std::string Escape(const char* value);
    // The answer to "\secure\<challenge>": 16 hex digits of a keyed 64-bit FNV-1a.
    static std::string Validate(const char* key, const char* challenge);

private:
    void Answer(const unsigned char* data, int length, std::uint32_t fromHost, std::uint16_t fromPort);
    void Heartbeat(int stateChanged);
    void SendText(const std::string& text, std::uint32_t host, std::uint16_t port);
    std::string Run(Report report);

    int socket = -1;   // the query port's socket
    int port = 0;
    std::string gameName;
    std::string secretKey;
    int hasMaster = 0;
    std::uint32_t masterHost = 0;   // network order, as the transport keeps addresses
    std::uint16_t masterPort = 0;
    CCallbacks callbacks;
    void* user = nullptr;
    int queryCount = 0;
    double lastHeartbeat = -1.0;
    std::unique_ptr<CQueryRateLimiter> limiter;
    std::vector<char> room;
};
