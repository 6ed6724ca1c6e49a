#include "engine/OrvelWorld.h"
#include "engine/net/NetSystem.h"

// Network half of the world. The net system is made on first use and goes with the world.

namespace {
CNetSystem& Net(std::shared_ptr<CNetSystem>& net) {
    if (!net) net = std::make_shared<CNetSystem>();
    return *net;
}
}

COrvelNetClient* COrvelWorld::GetNetClient() { return &Net(net).client; }
COrvelNetServer* COrvelWorld::GetNetServer() { return &Net(net).server; }

void COrvelWorld::StartServerSearch(const unsigned char query[256]) {
    if (query) Net(net).search.Start(query);
    else Net(net).search.Stop();
}

CServerRecord* COrvelWorld::GetServerSearchResult() { return Net(net).search.GetResult(); }

void COrvelWorld::FreeServerSearchResult(CServerRecord* record) { CServerSearch::FreeResult(record); }

void COrvelWorld::StopServerSearch() { Net(net).search.Stop(); }
