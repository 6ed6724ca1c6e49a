#pragma once

// Figures the transport keeps up to date for one channel of a connection. Every pipe and
// pipe list carries them; the game reads only the latency (pings).
class CNetPeerStats {
public:
    float GetLatency() const { return latency; }   // seconds: the connection's round-trip time

    float packetLoss = 0.0f;          // share of reliable packets lost recently, 0..1
    float latency = 0.0f;             // seconds
    unsigned int bytesReceived = 0;   // datagram bytes handed in on this channel
    unsigned int bytesSent = 0;       // datagram bytes taken out on this channel
};
