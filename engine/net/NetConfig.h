#pragma once
#include <string>

// Every port, limit and time-out of the transport, in one place. The defaults suit a public
// server; tests change them through Get() before they start a server or client (and put
// them back afterwards). Times are seconds unless the name says milliseconds.
struct CNetConfig {
    int defaultPort = 23456;          // server port, and a client address's default port
    std::string bindHost;             // empty: every interface
    std::string lanSearchHost = "255.255.255.255";   // where a search of the local network goes
    int lanSearchPort = 0;            // 0: defaultPort
    std::string searchKey = "KM2003";   // servers answer searches carrying this key only

    // Limits of a server host.
    int maxPeers = 72;                // connections, admitted or still connecting
    int maxPeersPerAddress = 40;      // connections from one IP: 32 players behind one NAT and room
    int maxPacketSize = 256 * 1024;   // largest datagram; also the room offered to every pipe
    int maxWaitingData = 1024 * 1024; // bytes ENet holds per peer before the game takes them
    int maxEventsPerReceive = 2048;   // the rest waits for the next frame
    int maxPacketsPerPeerPerReceive = 256;   // one busy peer defers the rest to the next frame
    int maxConnectRequest = 256;      // bytes of a connect request
    int maxStatusSize = 256;          // bytes of a status record
    int maxBufferedBytes = 1024 * 1024;   // reliable data held for a channel not yet bound
    double requestTimeout = 10.0;     // a connection must send its request within this
    double acceptTimeout = 60.0;      // a request the game does not take in this is refused
    double dropGrace = 3.0;           // a dropped client's last reliable data may take this

    // ENet peer time-outs (milliseconds; see enet_peer_timeout).
    int timeoutLimit = 32;
    int timeoutMinimum = 5000;
    int timeoutMaximum = 30000;
    double connectRetryDelay = 1.0;   // after an attempt the server did not answer

    // Channel-2 record list: sent when changed, at most this often, and refreshed at least
    // this often (it travels unreliably).
    double listMinInterval = 0.1;
    double listRefreshInterval = 1.0;

    // Search answers per source (a token bucket) and in total.
    double queryRatePerSource = 2.0;  // answers per second
    double queryBurstPerSource = 4.0;
    double queryRateTotal = 200.0;
    double queryBurstTotal = 200.0;
    int queryMaxSources = 1024;       // sources remembered at once

    // ENet connects let through per source (a token bucket) and in total; a peer that has not
    // finished its handshake after halfOpenTimeout is reset, so forged connects free their slot.
    double connectRatePerSource = 20.0;
    double connectBurstPerSource = 40.0;
    double connectRateTotal = 40.0;
    double connectBurstTotal = 80.0;
    double halfOpenTimeout = 2.0;

    // The searching side sends its query this many times, this far apart.
    int searchSends = 3;
    double searchResendInterval = 0.5;

    static CNetConfig& Get();
};
