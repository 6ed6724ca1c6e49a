// The network client's two dispatchers on any datagram: byte 0 chooses the pipe (bit 0: the
// non-secure one) and whether the client has sent its ready (bit 1); the rest is one
// datagram as the transport would hand it over. No input may crash the client.
#include <cstdint>
#include <vector>
#include "fuzz/NetPeerWorld.h"
#include "net/NetClient.h"
#include "net/NetPipe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 1 << 16) return 0;
    netpeerworld::Game();
    static netpeerworld::CClientTransport transport;
    CNetClient client(&transport);
    if (!client.Init()) return 0;
    client.SetReadySent(data[0] & 2 ? 1 : 0);
    const bool nonSecure = data[0] & 1;
    std::vector<std::uint8_t> datagram(data + 1, data + size);
    CNetPipe* pipe = nonSecure ? client.GetPipes().nonSecure : client.GetPipes().secure;
    pipe->PutIncomingData(datagram.empty() ? nullptr : datagram.data(), static_cast<int>(datagram.size()));
    if (nonSecure) client.ProcessNonSecureMessages();
    else client.ProcessSecureMessages();
    client.Send();
    return 0;
}
