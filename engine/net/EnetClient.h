#pragma once
#include <deque>
#include <vector>
#include <enet/enet.h>
#include "engine/OrvelNetClient.h"

// COrvelNetClient on an ENet host with one peer. Connected means ENet connected and the
// server's status record arrived; an attempt the server does not answer is repeated until
// Disconnect, one the server refuses is not.
class CEnetClient : public COrvelNetClient {
public:
    CEnetClient();
    ~CEnetClient() override;
    CEnetClient(const CEnetClient&) = delete;
    CEnetClient& operator=(const CEnetClient&) = delete;

    int AttachPipe(int channel, CNetPipeBase* pipe) override;
    int IsConnected() override;
    int Connect(const char* address, const void* request, int length) override;
    void Disconnect() override;
    int GetServerStatus(void* buffer, int* length, int room) override;
    void Receive() override;
    void Send() override;
    int IsReady() override { return IsConnected(); }

    // "host[:port]" into an address; 0 for a bad text or an unknown host (the lookup blocks).
    static int ParseAddress(const char* text, int defaultPort, ENetAddress* out);

private:
    enum : int { IDLE = 0, CONNECTING = 1, CONNECTED = 2, CLOSED = 3 };

    void OnPacket(int channel, const unsigned char* data, int length);
    int SendPipe(int channel, CNetPipeBase* pipe);
    void SendRequest();
    void Close();
    void UpdateStats();

    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    ENetAddress server{};
    int state = IDLE;
    double retryAt = 0.0;
    std::vector<unsigned char> request;
    std::vector<unsigned char> status;
    int hasStatus = 0;
    CNetPipeBase* pipes[3] = {};
    int everBound0 = 0;
    std::deque<std::vector<unsigned char>> held;   // reliable data that came before channel 0 was bound
    std::size_t heldBytes = 0;
    std::vector<unsigned char> buffer;
    std::vector<unsigned char> scratch;
};
