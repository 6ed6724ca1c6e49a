// Leaving the hunt: the host says who left, the local player's hunt is banked into the
// character's record with its awards, and the hunter's own things are freed.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include "agents/Hunter.h"
#include "data/Database.h"
#include "data/HunterRecord.h"
#include "data/ItemProfile.h"
#include "data/PlayerProfile.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelWorld.h"
#include "engine/PerlinGradientNoise.h"
#include "engine/Strings.h"
#include "engine/Systems.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "items/Item.h"
#include "items/ItemTypes.h"
#include "net/ConnectRequest.h"
#include "net/NetServer.h"
#include "net/NetServerClient.h"
#include "session/GameServer.h"

namespace {
constexpr int MASTER_RANK = 9;

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// An award is stored as a trophy record with its name in the species field. The tm structure
// counts months from 0 and years from 1900, hence the + 1 and + 1900; if the local time cannot be
// had, the time fields keep their defaults.
CTrophyRecord Award(const char* name) {
    CTrophyRecord award;
    award.species = name;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) {
        award.day = static_cast<unsigned char>(local.tm_mday);
        award.month = static_cast<unsigned char>(local.tm_mon + 1);
        award.hour = static_cast<unsigned char>(local.tm_hour);
        award.minute = static_cast<unsigned char>(local.tm_min);
        award.second = static_cast<unsigned char>(local.tm_sec);
        award.year = local.tm_year + 1900;
    }
    return award;
}

// Awards share the list with animal trophies, so having one is a search by name.
bool HasEntry(const CHunterRecord& record, const char* species) {
    return std::any_of(record.trophies.begin(), record.trophies.end(),
                       [species](const CTrophyRecord& t) { return StrICmp(t.species.c_str(), species) == 0; });
}
}  // namespace

// Release calls this once, before it clears the trophies, score and items that are read here.
void CHunter::BankHunt() {
    CDatabase* db = g_pGame ? g_pGame->GetDatabase() : nullptr;
    // 1. The host tells everybody who left.
    if (g_pGame && g_pGame->GetGameType() != GAME_SINGLE && g_pGameServer) {
        CNetServer* server = g_pGameServer->GetNetServer();
        const char* name = nullptr;
        std::string own;
        if (IsRemote()) {
            // A remote hunter's name comes from his connection; if that is gone, name stays null
            // and nothing is announced.
            const CNetServerClient* connection = server ? server->GetClient(clientId) : nullptr;
            if (connection) name = connection->GetConnectData().name;
        } else {
            const CPlayerProfile* player = db ? db->GetPlayerProfile() : nullptr;
            // own is declared outside this block because name points into it until the text is
            // built.
            own = player ? player->name : "";
            name = own.c_str();
        }
        if (name && server) {
            char text[CNetServer::MAX_TEXT + 1];
            std::snprintf(text, sizeof(text), "\"%s\" has left the game.", name);
            server->BroadcastText(text, 0);
        }
    }
    if (IsRemote() || !record) return;

    // 2. Every hunt counts.
    record->hunts += 1;
    // The hunt has been counted by now, but a nullified one or one without trophies brings nothing
    // further.
    if (huntNullified || trophies.empty()) return;

    // A quick hunter skips abilities, skill points, weapon skills, credits and rank, yet still
    // keeps trophies and can earn the grand slam.
    const int quick = record->isQuickHunter;
    if (!quick) {
        record->abilities[ABILITY_RESPONSIBILITY] = Clamp01(record->abilities[ABILITY_RESPONSIBILITY] + 0.05f);
        // Skill points are hundredths: 25 points become 0.25 + 0.1 = 0.35, stored as 35.
        float p = static_cast<float>(record->skillPoints) * 0.01f + 0.1f;
        float s = 0.0f;
        for (int i = ABILITY_TRACKING; i <= ABILITY_PRESENCE; ++i) s += record->abilities[i];
        // Abilities and unspent points together may not pass 3.0. With abilities at 2.95 only 0.05
        // remains, so 5 points are stored, replacing the old number. Rounding instead of cutting
        // off keeps float error from costing a point.
        if (s + p >= 3.0f) p = std::max(0.0f, 3.0f - s);
        record->skillPoints = static_cast<int>(std::lround(p * 100.0f));
        // One trophy gives 0.05, two or more give 0.1.
        const float w = std::min(0.1f, std::max(0.0f, static_cast<float>(trophies.size()) * 0.05f));
        for (CItem* item : items) {
            if (item->GetType(1) != ITEM_WEAPON) continue;
            const CItemProfile* profile = item->GetProfile();
            const int skill = profile ? profile->weaponSkill : ITEM_WEAPON_SKILL_NONE;
            if (skill >= 0 && skill < WEAPON_SKILL_COUNT)
                record->weaponSkills[skill] = Clamp01(record->weaponSkills[skill] + w);
            break;   // only the first weapon counts
        }
        record->credits += score;
    }
    // Goes before the rank and grand slam checks, which work from the record and have to find this
    // hunt's trophies in it.
    for (const CTrophyRecord& t : trophies) {
        record->trophies.push_back(t);
        if (g_pGame) g_pGame->AddNewTrophy();
    }
    if (!quick && db && g_pGame) {
        const CHunterStats stats = record->GetStats();
        const int rank = db->GetHunterRank(&stats);
        if (rank == MASTER_RANK) {
            // The entry in the list marks that the master rank was already announced, so later
            // hunts do not repeat it. Other ranks are compared with initialRank instead.
            if (!HasEntry(*record, "MASTER HUNTER")) {
                record->trophies.push_back(Award("MASTER HUNTER"));
                g_pGame->SetNewRank(MASTER_RANK);
            }
        } else if (rank != initialRank) {
            g_pGame->SetNewRank(rank);
        }
    }
    // hadGrandSlam keeps a character who already had it from getting a second award.
    if (!hadGrandSlam && db && g_pGame && db->HasGrandSlam(record)) {
        record->trophies.push_back(Award("GRAND SLAM"));
        g_pGame->SetGrandSlamNotice();
    }
}

void CHunter::Release() {
    // The books are closed once, however often the release runs.
    if (!booksClosed) {
        booksClosed = 1;
        BankHunt();
    }
    trophies.clear();
    score = 0;
    // items owns the objects and selectableItems only points to them, so they are deleted once,
    // through this list, and both lists are emptied.
    for (CItem* item : items) delete item;
    items.clear();
    items.shrink_to_fit();
    selectableItems.clear();
    selectableItems.shrink_to_fit();
    holder = nullptr;
    selectedItem = -1;
    CAgent::Release();
    if (hands) {
        // The model goes back to the renderer by its handle, which must be read before the pointer
        // is cleared.
        if (g_pRender) g_pRender->ReleaseModel(hands->GetModelHandle());
        hands = nullptr;
        handsSkeleton = nullptr;
    }
    delete swayNoiseA;
    swayNoiseA = nullptr;
    delete swayNoiseB;
    swayNoiseB = nullptr;
    // Exactly the record CGame::SpawnRemoteHunter made goes with the replica; the local
    // hunter's record belongs to the player.
    if (ownsRecord) {
        delete record;
        record = nullptr;
        ownsRecord = 0;
    }
}
