// Connect requests of any bytes through the admission's reader: only a 44-byte request of
// version 3.0 passes, and then its name is cleaned and both texts end within their fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "net/ConnectRequest.h"
#include "session/GameServer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 300) return 0;
    CConnectRequest request;
    const int ok = CGameServer::ReadConnectRequest(data, static_cast<int>(size), &request);
    const bool version = size == CConnectRequest::SIZE && data[0] == 3 && data[1] == 0;
    if ((ok != 0) != version) std::abort();
    if (!ok) return 0;
    if (!std::memchr(request.name, 0, sizeof(request.name)) || !std::memchr(request.password, 0, sizeof(request.password)))
        std::abort();
    for (const char* p = request.name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 32 || c >= 128 || std::strchr("\\/:*?\"<>|", c)) std::abort();
    }
    return 0;
}
