#pragma once
#include <set>
#include <utility>
#include <enet/enet.h>
#include "engine/ServerRecord.h"

// The searching side: sends the status query to the local network (a broadcast) or to one
// address, a few times, and hands back one answer per call. Each server answers once per
// search, however often the query went out.
class CServerSearch {
public:
    CServerSearch() = default;
    ~CServerSearch() { Stop(); }
    CServerSearch(const CServerSearch&) = delete;
    CServerSearch& operator=(const CServerSearch&) = delete;

    // Query record: bytes 0-127 the search key, 128-255 the address ("host[:port]"; empty
    // for the local network), each NUL-terminated. A bad address searches nothing.
    void Start(const unsigned char query[256]);
    CServerRecord* GetResult();   // null when no answer is waiting
    static void FreeResult(CServerRecord* record);
    void Stop();
    int IsRunning() const { return socket != ENET_SOCKET_NULL; }

private:
    void SendQuery();

    ENetSocket socket = ENET_SOCKET_NULL;
    ENetAddress target{};
    unsigned int nonce = 0;
    char key[128] = {};
    int sendsLeft = 0;
    double nextSend = 0.0;
    std::set<std::pair<unsigned int, unsigned short>> answered;
};
