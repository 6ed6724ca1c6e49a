#pragma once

class CNetPipeBase;

// The client end of the engine transport (COrvelWorld::GetNetClient; always there).
// Channels: 0 reliable and in order, 1 unreliable and sequenced, 2 the mirrored record list.
// The transport calls the bound objects only from inside Receive and Send.
class COrvelNetClient {
public:
    virtual ~COrvelNetClient() = default;
    // Binds an object to channel 0, 1 or 2 (null unbinds); 0 for another channel.
    virtual int AttachPipe(int channel, CNetPipeBase* pipe) = 0;
    // Nonzero once the server took the connection and its status record arrived; 0 again
    // when the connection is lost.
    virtual int IsConnected() = 0;
    // Starts connecting to "host[:port]" (port 23456 by default) and hands the request to
    // the server's AcceptClient unchanged; 0 at once for a bad address or request.
    virtual int Connect(const char* address, const void* request, int length) = 0;
    virtual void Disconnect() = 0;
    // Copies the server's latest status record; nonzero when copied (room must hold it).
    virtual int GetServerStatus(void* buffer, int* length, int room) = 0;
    virtual void Receive() = 0;   // every frame, also without a connection (no-op then)
    virtual void Send() = 0;
    virtual int IsReady() = 0;    // while 0 the game queues nothing
};
