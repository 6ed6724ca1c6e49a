#include "game/Game.h"

// The agent registry comes with the agents issue; until then no agent exists.

void CGame::UpdateAgents(float) {}   // idle: no agents to step

void CGame::RemoveAllAgents() { agents.clear(); }   // nothing to delete yet

CAgent* CGame::GetAgent(int) { return nullptr; }   // no agent of any id

void CGame::DrawAgents() {}   // idle: no HUDs to draw

void CGame::PostRenderAgents() {}   // idle: no post-render calls
