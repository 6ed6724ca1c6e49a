#include "engine/OrvelWorld.h"

// Network half of the world. Placeholder answers until the transport lands.

COrvelNetClient* COrvelWorld::GetNetClient() { return nullptr; }
COrvelNetServer* COrvelWorld::GetNetServer() { return nullptr; }
void COrvelWorld::StartServerSearch(const unsigned char*) {}
CServerRecord* COrvelWorld::GetServerSearchResult() { return nullptr; }
void COrvelWorld::FreeServerSearchResult(CServerRecord*) {}
void COrvelWorld::StopServerSearch() {}
