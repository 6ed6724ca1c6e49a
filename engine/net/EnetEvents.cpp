#include "engine/net/EnetEvents.h"

thread_local int CEnetEvents::datagrams = 0;

int CEnetEvents::CountingIntercept(ENetHost*, ENetEvent*) {
    CountDatagram();
    return 0;
}

int CEnetEvents::Next(ENetEvent* event) {
    const int queued = enet_host_check_events(host, event);
    if (queued != 0 || readAll) return queued;
    datagrams = 0;
    const int got = enet_host_service(host, event, 0);
    // ENet's queue is empty here, so a received packet comes from the dispatch that follows
    // the socket's reading, which stops at an empty socket or at the pass limit; connects and
    // disconnects may come in the middle of the reading, and then another pass follows.
    readAll = got == 0 || (got > 0 && event->type == ENET_EVENT_TYPE_RECEIVE && datagrams < PASS_LIMIT);
    return got;
}
