#pragma once
// Two hunters standing beside the first and the last land animal of a loaded level, `apart`
// units east of each, facing 0 and 90 degrees; the first is the local hunter. Returns the ids
// of the hunters made (fewer than two when the level has fewer land animals or one fails).
#include <vector>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "data/Database.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/PhysicsBody.h"
#include "session/GameClient.h"

inline std::vector<int> PlaceHuntersAmongAnimals(CGame* game, CDatabase* db, float apart) {
    std::vector<CAnimal*> land;
    for (auto& [id, agent] : *game->GetAgentMap()) {
        auto* animal = static_cast<CAnimal*>(agent);
        if (animal->GetType(-1) == AGENT_ANIMAL && !animal->GetProfile()->createOnWater) land.push_back(animal);
    }
    std::vector<int> hunters;
    if (land.size() < 2) return hunters;
    for (int i = 0; i < 2; ++i) {
        const float* at = land[static_cast<size_t>(i) * (land.size() - 1)]->GetBody()->GetPosition();
        auto* hunter = new CHunter;
        game->AddAgent(hunter);
        CHunterSpawn spawn;
        spawn.record = db->GetCurrentHunt();
        spawn.x = at[0] + apart;
        spawn.z = at[2];
        spawn.heading = 90.0f * static_cast<float>(i);
        if (hunter->CreateHunter(spawn) != 1) return hunters;
        if (i == 0) g_pGameClient->SetLocalHunter(hunter);
        hunters.push_back(hunter->GetId());
    }
    return hunters;
}
