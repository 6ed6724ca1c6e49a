#pragma once
#include <enet/enet.h>

// Hands out a host's events as repeated enet_host_service(host, event, 0) calls would, with
// fewer passes over the socket: events ENet already holds are taken without one, and once a
// pass read the socket until it was empty, the pass that would only find it empty again is
// left out. One reader per Receive; the host's intercept must call CountDatagram.
class CEnetEvents {
public:
    explicit CEnetEvents(ENetHost* host) : host(host) {}
    // As enet_host_service with no wait: 1 with an event, 0 when there is none, -1 on error.
    int Next(ENetEvent* event);

    // Every datagram a pass reads (the intercept sees each one first).
    static void CountDatagram() { ++datagrams; }
    // An intercept that only counts: ENet then handles the datagram itself.
    static int CountingIntercept(ENetHost*, ENetEvent*);

private:
    // Datagrams ENet reads in one pass at most; a pass that reached it may have left some.
    static constexpr int PASS_LIMIT = 256;
    static thread_local int datagrams;
    ENetHost* host;
    int readAll = 0;   // a pass in this Receive read the socket until it was empty
};
