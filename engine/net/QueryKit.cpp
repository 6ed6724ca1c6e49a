/*
 * Answers text queries of the form "\key\..." on a UDP socket of its own and sends heartbeats to
 * an optional master address. Think drives it: it sends a due heartbeat, then passes waiting
 * datagrams to Answer, which parses them, asks the rate limiter, gathers text from the caller's
 * report callbacks and sends it back in numbered pieces. Init must succeed before any of this
 * happens, and Shutdown closes the socket and drops the limiter.
 */
#include "engine/QueryKit.h"
#include <cstdio>
#include <type_traits>
#include <enet/enet.h>
#include <cstring>
#include "engine/Time.h"
#include "engine/net/EnetClient.h"
#include "engine/net/EnetLibrary.h"
#include "engine/net/NetConfig.h"
#include "engine/net/NetLog.h"
#include "engine/net/QueryRateLimiter.h"

// Shutdown marks the socket closed with -1 and tests it with >= 0, which relies on a signed int
// handle.
static_assert(std::is_same_v<ENetSocket, int>, "the query port keeps its socket as an int");

namespace {
bool KnownKey(const std::string& key) {
    return key == "basic" || key == "info" || key == "rules" || key == "players" || key == "status";
}
}  // namespace

CQueryKit::CQueryKit() = default;

CQueryKit::~CQueryKit() { Shutdown(); }

int CQueryKit::Init(const char* game, const char* key, int basePort, const char* masterAddress,
                    const CCallbacks& reports, void* userData) {
    if (IsRunning()) return ALREADY;
    if (!CEnetLibrary::Acquire()) return NO_PORT;
    const CNetConfig& cfg = CNetConfig::Get();
    hasMaster = 0;
    if (masterAddress && *masterAddress) {
        ENetAddress master{};
        // A bad master address is refused before a socket exists, so there is nothing to close on
        // this path.
        if (!CEnetClient::ParseAddress(masterAddress, DEFAULT_MASTER_PORT, &master)) return BAD_MASTER;
        masterHost = master.host;
        masterPort = master.port;
        hasMaster = 1;
    }
    ENetAddress local{};
    local.host = ENET_HOST_ANY;
    if (!cfg.bindHost.empty() && enet_address_set_host_ip(&local, cfg.bindHost.c_str()) != 0) return NO_PORT;
    // Tries successive ports until one binds: if 29000 and 29001 are taken, the kit settles on
    // 29002. The 65535 bound keeps the cast to a 16-bit port from wrapping.
    for (int i = 0; i < PORT_SEARCH && basePort + i <= 65535; ++i) {
        ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        if (s == ENET_SOCKET_NULL) return NO_PORT;
        local.port = static_cast<enet_uint16>(basePort + i);
        if (enet_socket_bind(s, &local) == 0) {
            socket = s;
            port = basePort + i;
            break;
        }
        enet_socket_destroy(s);
        // Port 0 lets the system choose, so moving on to 1, 2 and so on after a failure would make
        // no sense.
        if (basePort == 0) break;
    }
    if (!IsRunning()) return NO_PORT;
    enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1);
    // After binding to port 0 the real number is known only to the socket, and heartbeats have to
    // announce it.
    if (port == 0) {
        ENetAddress bound{};
        if (enet_socket_get_address(socket, &bound) == 0) port = bound.port;
    }
    gameName = game ? game : "";
    secretKey = key ? key : "";
    callbacks = reports;
    user = userData;
    queryCount = 0;
    // A negative time keeps Think from sending periodic heartbeats until a first one has gone out
    // through StateChanged or SendExiting.
    lastHeartbeat = -1.0;
    limiter = std::make_unique<CQueryRateLimiter>(cfg.queryRatePerSource, cfg.queryBurstPerSource, cfg.queryRateTotal,
                                                  cfg.queryBurstTotal, cfg.queryMaxSources);
    room.assign(REPORT_ROOM, 0);
    return OK;
}

void CQueryKit::Shutdown() {
    if (socket >= 0) enet_socket_destroy(socket);
    socket = -1;
    port = 0;
    hasMaster = 0;
    // Overwrites the characters first, because clear alone only sets the length to zero.
    secretKey.assign(secretKey.size(), '\0');
    secretKey.clear();
    limiter.reset();
}

void CQueryKit::StateChanged() { Heartbeat(1); }

// Must come before Shutdown, which closes the socket and forgets the master, after which Heartbeat
// sends nothing.
void CQueryKit::SendExiting() { Heartbeat(2); }

void CQueryKit::Heartbeat(int stateChanged) {
    if (!IsRunning() || !hasMaster) return;
    char text[160];
    // The state value is 1 for a change and 2 for leaving; 0 means a periodic heartbeat and omits
    // the pair. A long game name is cut to fit text.
    if (stateChanged)
        std::snprintf(text, sizeof text, "\\heartbeat\\%d\\gamename\\%s\\statechanged\\%d", port,
                      Escape(gameName.c_str()).c_str(), stateChanged);
    else
        std::snprintf(text, sizeof text, "\\heartbeat\\%d\\gamename\\%s", port, Escape(gameName.c_str()).c_str());
    SendText(text, masterHost, masterPort);
    lastHeartbeat = GetTimeDouble();
}

void CQueryKit::Think() {
    if (!IsRunning()) return;
    if (hasMaster && lastHeartbeat >= 0.0 && GetTimeDouble() - lastHeartbeat > HEARTBEAT_INTERVAL) Heartbeat(0);
    // The spare byte lets a datagram one byte over the limit show its true length, so Answer can
    // reject it instead of reading a shortened query.
    unsigned char data[MAX_QUERY + 1];
    for (int i = 0; i < MAX_RECEIVES_PER_THINK; ++i) {
        ENetAddress from{};
        ENetBuffer buffer;
        buffer.data = data;
        buffer.dataLength = sizeof data;
        const int n = enet_socket_receive(socket, &from, &buffer, 1);
        if (n <= 0) break;   // nothing waiting (or a datagram longer than any query)
        Answer(data, n, from.host, from.port);
    }
}

void CQueryKit::SendText(const std::string& text, std::uint32_t host, std::uint16_t toPort) {
    ENetAddress to{};
    to.host = host;
    to.port = toPort;
    ENetBuffer buffer;
    buffer.data = const_cast<char*>(text.data());
    buffer.dataLength = text.size();
    enet_socket_send(socket, &to, &buffer, 1);
}

// The reports share one buffer, so the text is copied out before the next one runs. Clearing the
// first byte makes a report that writes nothing yield an empty string, and the forced last zero
// bounds the copy.
std::string CQueryKit::Run(Report report) {
    if (!report) return std::string();
    room[0] = 0;
    report(room.data(), REPORT_ROOM, user);
    room[REPORT_ROOM - 1] = 0;
    return std::string(room.data());
}

void CQueryKit::Answer(const unsigned char* data, int length, std::uint32_t fromHost, std::uint16_t fromPort) {
    std::vector<std::string> keys;
    // Parsing comes before the limiter, so malformed datagrams spend no tokens.
    if (length > MAX_QUERY || !ParseQuery(reinterpret_cast<const char*>(data), length, &keys)) return;
    if (!limiter || !limiter->Allow(fromHost, GetRealTimeDouble())) return;   // floods come in real time
    std::string pairs;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string& key = keys[i];
        if (key == "basic" || key == "status") pairs += Run(callbacks.basic);
        if (key == "info" || key == "status") pairs += Run(callbacks.info);
        if (key == "rules" || key == "status") pairs += Run(callbacks.rules);
        if (key == "players" || key == "status") pairs += Run(callbacks.players);
        // ParseQuery stores the argument right after "echo" or "secure", so ++i stays in range and
        // also keeps the argument from being treated as a key on the next pass.
        if (key == "echo") pairs += "\\echo\\" + keys[++i];
        if (key == "secure") pairs += "\\validate\\" + Validate(secretKey.c_str(), keys[++i].c_str());
    }
    std::vector<std::string> datagrams;
    SplitAnswer(pairs, ++queryCount, &datagrams);
    for (const std::string& d : datagrams) SendText(d, fromHost, fromPort);
}

// Splits at backslashes and accepts the query only as a whole: "\basic\echo\hi" gives basic, echo,
// hi, while "\echo\" fails for want of an argument. The output is written only on success.
int CQueryKit::ParseQuery(const char* data, int length, std::vector<std::string>* keys) {
    if (!data || length < 2 || length > MAX_QUERY || data[0] != '\\') return 0;
    for (int i = 0; i < length; ++i)
        if (static_cast<unsigned char>(data[i]) < 32 || static_cast<unsigned char>(data[i]) > 126) return 0;
    std::vector<std::string> tokens;
    std::string token;
    for (int i = 1; i < length; ++i) {
        if (data[i] == '\\') {
            tokens.push_back(token);
            token.clear();
        } else {
            token += data[i];
        }
    }
    if (!token.empty()) tokens.push_back(token);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        if (t == "echo" || t == "secure") {
            if (i + 1 >= tokens.size()) return 0;
            out.push_back(t);
            out.push_back(tokens[++i]);
        } else if (KnownKey(t)) {
            out.push_back(t);
        } else if (!t.empty()) {
            return 0;   // an unknown key; empty tokens between keys ("\info\\rules\") are skipped
        }
    }
    if (out.empty()) return 0;
    if (keys) *keys = out;
    return 1;
}

// Cuts the text into pairs and packs them into datagrams without splitting a pair.
// "\map\dm1\mode\ctf" becomes "\map\dm1" and "\mode\ctf". A backslash inside a value would shift
// the pairs after it, which is why values need Escape.
void CQueryKit::SplitAnswer(const std::string& pairs, int queryId, std::vector<std::string>* datagrams) {
    datagrams->clear();
    // Whole pairs: "\key\value" each.
    std::vector<std::string> units;
    std::size_t at = 0;
    while (at < pairs.size()) {
        if (pairs[at] != '\\') break;
        const std::size_t valueStart = pairs.find('\\', at + 1);
        if (valueStart == std::string::npos) break;
        std::size_t end = pairs.find('\\', valueStart + 1);
        if (end == std::string::npos) end = pairs.size();
        units.push_back(pairs.substr(at, end - at));
        at = end;
    }
    char tail[48];
    std::string current;
    int packet = 1;
    auto close = [&](bool last) {
        std::snprintf(tail, sizeof tail, "%s\\queryid\\%d.%d", last ? "\\final\\" : "", queryId, packet++);
        datagrams->push_back(current + tail);
        current.clear();
    };
    const std::size_t tailRoom = 40;   // "\final\" and the longest "\queryid\<id>.<n>"
    for (const std::string& unit : units) {
        if (unit.size() + tailRoom > static_cast<std::size_t>(MAX_DATAGRAM)) continue;   // cannot travel
        if (current.size() + unit.size() + tailRoom > static_cast<std::size_t>(MAX_DATAGRAM)) {
            // One place is kept for the final datagram: with a limit of 3, two are closed here and
            // the remaining pairs are dropped.
            if (static_cast<int>(datagrams->size()) + 1 >= MAX_DATAGRAMS) break;
            close(false);
        }
        current += unit;
    }
    // Runs even when there are no pairs, so the answer still ends with a "\final\" marker.
    close(true);
}

std::string CQueryKit::Escape(const char* value) {
    std::string out = value ? value : "";
    for (char& c : out) {
        if (c == '\\') c = '/';
        else if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    }
    return out;
}

// Hashes key, challenge and key again with 64-bit FNV-1a and returns 16 hex digits. The
// backslashes between the parts keep "ab" with "c" from hashing the same input as "a" with "bc". A
// null string counts as empty.
std::string CQueryKit::Validate(const char* key, const char* challenge) {
    std::uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](const char* s) {
        for (; s && *s; ++s) {
            hash ^= static_cast<unsigned char>(*s);
            hash *= 1099511628211ull;
        }
    };
    mix(key);
    mix("\\");
    mix(challenge);
    mix("\\");
    mix(key);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}
