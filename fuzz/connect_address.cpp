// The -connect: address (HOST or HOST:PORT) on any text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <enet/enet.h>
#include "engine/net/EnetClient.h"

// No name look-ups while fuzzing (they would wait on the network): a host name answers as
// unknown, a numeric address is read as the real call reads it.
extern "C" int enet_address_set_host(ENetAddress* address, const char* hostName) {
    return enet_address_set_host_ip(address, hostName);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 512) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    ENetAddress address{};
    if (CEnetClient::ParseAddress(text.c_str(), 23456, &address) && address.port == 0) std::abort();
    return 0;
}
