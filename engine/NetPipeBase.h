#pragma once
#include "engine/NetPeerStats.h"

// What the transport expects of every object bound to a channel of a connection. The
// transport calls these only from inside its own Receive and Send, on the main thread.
// A channel's datagram is the object's own business; for the game's message pipes it is a
// run of records { u16 little-endian length; bytes }.
class CNetPipeBase : public CNetPeerStats {
public:
    virtual ~CNetPipeBase() = default;
    virtual int Reset() { return 0; }   // 1 when the object is usable
    virtual void ReservedNotifyA() {}   // kept for the interface's layout; not called

    // One datagram to send: 1 with *length bytes (at most room) written into buffer.
    // 0 when there is nothing to send; an object that cannot fit its data into room may
    // report the room it would need in *length, so that the transport can tell a stall.
    virtual int GetOutgoingData(int room, void* buffer, int* length) {
        (void)room;
        (void)buffer;
        if (length) *length = 0;
        return 0;
    }
    virtual void ReservedNotifyB() {}   // kept for the interface's layout; not called

    // One datagram received on the channel; 0 when it was malformed.
    virtual int PutIncomingData(const void* buffer, int length) {
        (void)buffer;
        (void)length;
        return 0;
    }
    virtual void OnEngineCall() {}      // not called by this transport
    virtual int IsSecure() { return 0; }   // nonzero: reliable, once and in order

    // Kept for the interface's layout; answer 1; not called by this transport.
    virtual int ReservedQueryA(int, int) { return 1; }
    virtual int ReservedQueryB(int, int) { return 1; }
};
