#pragma once
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <enet/enet.h>
#include "engine/OrvelNetServer.h"

class CConnectGuard;
class CQueryRateLimiter;

// COrvelNetServer on an ENet host. A connection is pending until its connect request
// arrives on the control channel, waits until the game accepts it, and is admitted from
// then on under a client id of its own. Search queries are answered on the same socket.
class CEnetServer : public COrvelNetServer {
public:
    CEnetServer();
    ~CEnetServer() override;
    CEnetServer(const CEnetServer&) = delete;
    CEnetServer& operator=(const CEnetServer&) = delete;

    int AcceptClient(void* request, int* length, int room, int reserved, char* address) override;
    void DropClient(int id) override;
    int GetDisconnectedClient() override;
    int AttachPipe(int id, int channel, CNetPipeBase* pipe) override;
    void SetServerStatus(const void* status, int length) override;
    void Receive() override;
    void Send() override;
    int IsClientAlive(int id) override;
    int Start(const char* name, int port, int reserved) override;
    void Stop() override;
    int GetPort() override { return host ? port : 0; }

private:
    struct CPeer;
    enum : int { PENDING = 0, WAITING = 1, ADMITTED = 2 };

    static int Intercept(ENetHost* host, ENetEvent* event);
    int OnRawDatagram();
    // 1 when the peer reached its share of this Receive.
    int OnEvent(const ENetEvent& event, double now);
    void OnConnect(ENetPeer* peer, unsigned int data, double now);
    void OnPacket(CPeer* p, int channel, const unsigned char* data, int length, double now);
    void OnDisconnect(ENetPeer* peer);
    void Deliver(CPeer* p, int channel, const unsigned char* data, int length);
    int SendPipe(CPeer* p, int channel, CNetPipeBase* pipe);
    void SendStatus(CPeer* p);
    // The server ends a connection on its own (limits, time-outs): the game hears of an
    // admitted one through GetDisconnectedClient.
    void Close(CPeer* p, unsigned int reason);
    void Expire(double now);
    void Sweep();
    void UpdateStats();
    void TrimSlots();
    CPeer* Find(int id) const;

    ENetHost* host = nullptr;
    std::size_t slots = 0;   // peer slots the host was made with
    int port = 0;
    std::string name;
    std::vector<unsigned char> status;
    int hasStatus = 0;
    std::vector<std::unique_ptr<CPeer>> peers;
    std::map<int, CPeer*> byId;
    std::deque<CPeer*> waiting;   // requests in, oldest first
    std::deque<int> lost;
    std::vector<unsigned char> buffer;   // the datagram room offered to pipes, reused
    std::vector<unsigned char> scratch;
    std::unique_ptr<CQueryRateLimiter> limiter;
    std::unique_ptr<CConnectGuard> guard;
};
