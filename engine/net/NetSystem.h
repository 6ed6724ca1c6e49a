#pragma once
#include "engine/net/EnetClient.h"
#include "engine/net/EnetServer.h"
#include "engine/net/ServerSearch.h"

// The network half of one COrvelWorld: its client, its server and its server search.
class CNetSystem {
public:
    CEnetClient client;
    CEnetServer server;
    CServerSearch search;
};
