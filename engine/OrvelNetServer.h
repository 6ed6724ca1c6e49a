#pragma once

class CNetPipeBase;

// The server end of the engine transport (COrvelWorld::GetNetServer). Client ids are
// never reused within a run and never 9999999 (the listen server's own player).
class COrvelNetServer {
public:
    static constexpr int LISTEN_HOST_ID = 9999999;

    virtual ~COrvelNetServer() = default;
    // Takes the oldest waiting connect request: copies at most room bytes of it, reports its
    // real length and writes the client's IP text (no port; at most 63 characters) into
    // address. Returns the new client id, negative when nobody waits.
    virtual int AcceptClient(void* request, int* length, int room, int reserved, char* address) = 0;
    virtual void DropClient(int id) = 0;        // lets queued reliable data out, then closes
    virtual int GetDisconnectedClient() = 0;    // a lost client's id, negative when none
    virtual int AttachPipe(int id, int channel, CNetPipeBase* pipe) = 0;
    // Stores the status record (at most 256 bytes), pushes it to every connection and
    // answers searches with it.
    virtual void SetServerStatus(const void* status, int length) = 0;
    virtual void Receive() = 0;
    virtual void Send() = 0;
    virtual int IsClientAlive(int id) = 0;
    // Binds the port (0: any free port, see GetPort); 0 on failure.
    virtual int Start(const char* name, int port, int reserved) = 0;
    virtual void Stop() = 0;
    virtual int GetPort() = 0;   // the bound port, 0 when stopped
};
