#include "engine/net/NetConfig.h"
#include <cstdlib>

namespace {
// A machine whose searches cannot broadcast (only the loopback interface) names the host a
// search of the local network goes to; the search follows the server port the same way.
CNetConfig FromEnvironment() {
    CNetConfig config;
    if (const char* host = std::getenv("KESTRELMARK_SEARCH_HOST"); host && *host) config.lanSearchHost = host;
    if (const char* port = std::getenv("KESTRELMARK_PORT"); port && *port) {
        char* end = nullptr;
        const long value = std::strtol(port, &end, 10);
        if (!*end && value > 0 && value <= 65535) config.lanSearchPort = static_cast<int>(value);
    }
    return config;
}
}  // namespace

CNetConfig& CNetConfig::Get() {
    static CNetConfig config = FromEnvironment();
    return config;
}
