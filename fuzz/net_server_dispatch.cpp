// A server connection's two dispatchers on any datagram: byte 0 chooses the pipe (bit 0: the
// non-secure one), whether the connection is ready on a loaded level (bit 1), and a second
// connection to relay to (bit 2); the rest is one datagram. Chat goes through the commands
// and the relay; nothing may crash the server or drop the other connection but a kick vote.
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "fuzz/NetPeerWorld.h"
#include "net/ConnectRequest.h"
#include "net/NetPipe.h"
#include "net/NetServer.h"
#include "net/NetServerClient.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 1 << 16) return 0;
    netpeerworld::Game();
    static netpeerworld::CServerTransport transport;
    CNetServer server(&transport);
    server.Init();
    CConnectRequest request;
    request.Set("Fuzzer", "");
    if (!server.AddClient(1, request, 0, "10.0.0.1")) std::abort();
    if (data[0] & 4) {
        request.Set("Other", "");
        server.AddClient(2, request, 0, "10.0.0.2");
    }
    CNetServerClient* client = server.GetClient(1);
    if (data[0] & 2) client->SetReadyOnLevel();
    std::vector<std::uint8_t> datagram(data + 1, data + size);
    CNetPipe* pipe = data[0] & 1 ? client->GetNonSecurePipe() : client->GetSecurePipe();
    pipe->PutIncomingData(datagram.empty() ? nullptr : datagram.data(), static_cast<int>(datagram.size()));
    server.Receive();
    server.Update();
    // Nobody is dropped by another's packet; a vote the sender won may kick (and ban) it.
    if ((data[0] & 4) && !server.GetClient(2) && !server.IsBanned("10.0.0.2")) std::abort();
    return 0;
}
