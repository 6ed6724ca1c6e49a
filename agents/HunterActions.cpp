/*
 * Works out the one action a hunter can take now, carries it out, and keeps his trophies, score
 * and bag limits. UpdateAvailableActions puts the current offer in action and actionTarget and the
 * previous one in shownAction and shownTarget. A key press goes through DoShownAction, which tests
 * the shown offer again, and a request from another machine through RemoteDoAction; both end in
 * DoAction. DoAction changes the trophy list, or the body and holder, and then relays the result.
 * OnAnimalKilled counts bag limits down, and once NullifyHunt has run, later trophies earn
 * nothing.
 */
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include "agents/Animal.h"
#include "agents/Hunter.h"
#include "data/ConfigBlock.h"
#include "data/Database.h"
#include "data/ItemProfile.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelWorld.h"
#include "engine/Sndfx.h"
#include "engine/Strings.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MathHelpers.h"
#include "game/PhysicsBody.h"
#include "items/HunterHolder.h"
#include "items/StateBytes.h"
#include "items/Tripod.h"
#include "items/Item.h"
#include "net/NetClient.h"
#include "net/NetServer.h"
#include "session/GameClient.h"
#include "session/GameServer.h"

namespace {
// Compared with squared distances, so no square root is needed. Vehicles use this reach too, not
// only carcasses.
constexpr float TROPHY_REACH_SQ = 6400.0f;   // 80 units
constexpr float STAND_REACH_SQ = 14400.0f;   // 120 units

// Bonus entries of a trophy record, in the record's order.
enum : int {
    // These index the bonuses of a CTrophyRecord, so a new entry in the middle would shift the
    // amounts of those after it.
    BONUS_SCOPELESS = 0, BONUS_DANGEROUS, BONUS_CLEAN_KILL, BONUS_SINGLE_SHOT, BONUS_COMPOUND_BOW, BONUS_CROSSBOW,
    BONUS_SHOTGUN, BONUS_RECURVE_BOW, BONUS_MUZZLELOADER,
};

CDatabase* Db() { return g_pGame ? g_pGame->GetDatabase() : nullptr; }

// Both sides are lowered before the search, and an empty part matches any text.
bool ContainsNoCase(const std::string& text, const char* part) {
    return LowerCopy(text).find(LowerCopy(part)) != std::string::npos;
}

// The pointer belongs to the profile's own string, so it is for immediate use. A missing item or
// profile gives an empty string rather than null, which lets callers pass the result straight to
// %s.
const char* ItemName(CItem* item) {
    const CItemProfile* p = item ? item->GetProfile() : nullptr;
    return p ? p->name.c_str() : "";
}

// A gender other than female is read as male, which keeps the array index to the two known
// entries. An animal without a profile has no trophy.
int AnimalHasTrophy(CAnimal* animal) {
    const CAnimalProfile* p = animal->GetProfile();
    const int g = animal->GetGender() == GENDER_FEMALE ? GENDER_FEMALE : GENDER_MALE;
    return p && !p->trophyFiles[g].empty() ? 1 : 0;
}

// Gives -1 when there is no profile, no loaded handle or no renderer.
int AnimalIcon(CAnimal* animal, int glow) {
    const CAnimalProfile* p = animal->GetProfile();
    const int g = animal->GetGender() == GENDER_FEMALE ? GENDER_FEMALE : GENDER_MALE;
    const int handle = p ? (glow ? p->iconGlowHandles[g] : p->iconHandles[g]) : -1;
    return handle >= 0 && g_pRender ? g_pRender->GetTextureId(handle) : -1;
}

// The distance of the shot that killed or mortally wounded it, world units.
float AnimalKillDistance(CAnimal* animal) { return animal->GetDeathValue(); }

// A text for every player: the hunt's message lines in single player (a network hunt's
// broadcast needs the network server, which this build does not have).
void Announce(const char* text) {
    if (g_pGame->GetGameType() == GAME_SINGLE && g_pGameClient) g_pGameClient->ShowMessage(text, 0);
}

std::string Lower(const char* text) {
    return LowerCopy(text ? text : "");
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Finding the available action

void CHunter::UpdateAvailableActions() {
    // What the HUD showed last frame: a press later in this frame acts on that, not on what
    // the scan below may put in its place.
    shownAction = action;
    shownTarget = actionTarget;
    // Puts up an offer, and does nothing if the same one is already up, so the text and sound come
    // once per change and not on each call. With codeOnly the target is neither compared nor
    // stored.
    auto offer = [this](int code, int target, int icon, int glow, const char* text, bool sound, bool codeOnly) {
        if (action == code && (codeOnly || actionTarget == target)) return;
        action = code;
        if (!codeOnly) actionTarget = target;
        actionIcon = icon;
        actionIconGlow = glow;
        // A remote hunter's copy still keeps its offer, but this machine shows and plays nothing
        // for it.
        if (IsRemote()) return;
        if (sound) {
            // The sound id is looked up on first use and kept; a failed lookup leaves it negative,
            // so the next offer tries again.
            if (actionSound < 0 && g_pRender) actionSound = g_pRender->GetSoundIdByName("Data\\Sounds\\Action.wav");
            if (actionSound >= 0 && g_pSndfx) {
                tagPlaybackSettings playback{};
                playback.volume = VolumeToAttenuation();
                g_pSndfx->Playback(actionSound, &playback);
            }
        }
        ShowActionText(text);
    };
    char text[320];
    // The seated cases come before the scan timer, so they are tested on each call and hide all
    // other offers.
    if (holder && holder->GetType(2) == ITEM_VEHICLE) {
        if (speedRatio >= 0.01f) {
            // Clearing the code while the vehicle moves makes the offer count as new, text
            // included, when it next slows below 0.01.
            action = HUNTER_ACTION_NONE;
        } else {
            std::snprintf(text, sizeof(text), "AVAILABLE ACTION: Stop driving %s", ItemName(holder));
            offer(HUNTER_ACTION_STOP_DRIVING, actionTarget, holder->GetIcon(), holder->GetIconGlow(), text, false, true);
        }
        return;
    }
    if (holder && holder->GetType(2) == ITEM_TRIPOD) {
        std::snprintf(text, sizeof(text), "AVAILABLE ACTION: Leave %s", ItemName(holder));
        offer(HUNTER_ACTION_LEAVE, actionTarget, holder->GetIcon(), holder->GetIconGlow(), text, true, true);
        return;
    }
    // The offer found last stands until the timer falls below zero. With a frameTime of 0.25 the
    // five calls after a scan only count down (0.75, 0.5, 0.25, 0, -0.25) and the sixth scans
    // again.
    if (actionScanTimer >= 0.0f) {
        actionScanTimer -= frameTime;
        return;
    }
    actionScanTimer = 1.0f;
    if (!body) return;
    const float* me = body->GetPosition();
    // Carcasses take precedence over vehicles and stands. The first match in map order wins, which
    // need not be the nearest.
    for (auto& [id, agent] : *g_pGame->GetAgentMap()) {
        if (agent->GetType(1) != AGENT_ANIMAL || !agent->IsDead()) continue;
        COrvelModelInstance* model = agent->GetModelInstance();
        if (!model || !model->IsVisible()) continue;
        if (!CanTakeTrophyOf(id)) continue;
        CAnimal* animal = static_cast<CAnimal*>(agent);
        std::snprintf(text, sizeof(text), "AVAILABLE ACTION: Get %s trophy", animal->GetTypeName());
        offer(HUNTER_ACTION_TROPHY, id, AnimalIcon(animal, 0), AnimalIcon(animal, 1), text, true, false);
        return;
    }
    if (body->IsOnGround()) {
        // Vehicles are searched before stands, so a vehicle in reach hides a stand that may be
        // closer.
        for (int pass = 0; pass < 2; ++pass) {
            const int kind = pass == 0 ? ITEM_VEHICLE : ITEM_TRIPOD;
            const float reach = pass == 0 ? TROPHY_REACH_SQ : STAND_REACH_SQ;
            for (size_t i = 0; i < items.size(); ++i) {
                CItem* item = items[i];
                if (item->GetType(2) != kind) continue;
                COrvelModelInstance* model = item->GetModel();
                const float* placed = item->GetPlacedPosition();
                if (!model || !model->IsVisible() || !placed || VectorDistanceSq(placed, me) >= reach) continue;
                std::snprintf(text, sizeof(text), pass == 0 ? "AVAILABLE ACTION: Drive %s" : "AVAILABLE ACTION: Enter %s",
                              ItemName(item));
                // The target here is an index into items, while for a trophy it is an agent id;
                // the action code tells which is meant.
                offer(pass == 0 ? HUNTER_ACTION_DRIVE : HUNTER_ACTION_ENTER, static_cast<int>(i), item->GetIcon(),
                      item->GetIconGlow(), text, true, false);
                return;
            }
        }
    }
    action = HUNTER_ACTION_NONE;
    // Without an offer, a cursor that equals the selectable count goes back to the first item, or
    // to -1 when nothing can be selected.
    if (inventoryCursor == GetSelectableItemCount()) inventoryCursor = GetSelectableItemCount() > 0 ? 0 : -1;
}

// The scan, the key press and DoAction share this test, so an offer and its execution obey the
// same rules. An id that no longer names an agent simply gives 0.
int CHunter::CanTakeTrophyOf(int animalId) {
    CAgent* agent = g_pGame ? g_pGame->GetAgent(animalId) : nullptr;
    if (!agent || !body || agent->GetType(1) != AGENT_ANIMAL || !agent->IsDead() || !agent->GetBody()) return 0;
    CAnimal* animal = static_cast<CAnimal*>(agent);
    if (animal->GetKiller() != this || !AnimalHasTrophy(animal)) return 0;
    // The comparison is strict: a carcass exactly 80 units away gives 6400 and is out of reach.
    return VectorDistanceSq(agent->GetBody()->GetPosition(), body->GetPosition()) < TROPHY_REACH_SQ ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Performing it

int CHunter::DoShownAction() {
    // During the warm-up nothing is done and the offer stays.
    if (g_pGame->GetHuntTime() < 0.0f || !body) return 0;
    // The shown offer is taken out before it is tested, so one showing leads to one attempt at
    // most. The early return above leaves it in place.
    const int code = shownAction, target = shownTarget;
    shownAction = HUNTER_ACTION_NONE;
    shownTarget = -1;
    if (code == HUNTER_ACTION_NONE) return 0;
    bool holds = false;
    // The offer may be up to a scan old, and the hunter, the animal or the item can have changed
    // since, so its conditions are tested afresh.
    switch (code) {
    case HUNTER_ACTION_TROPHY: holds = !holder && CanTakeTrophyOf(target); break;
    case HUNTER_ACTION_DRIVE:
    case HUNTER_ACTION_ENTER: {
        CItem* item = GetItem(target);
        const float* placed = item ? item->GetPlacedPosition() : nullptr;
        const bool drive = code == HUNTER_ACTION_DRIVE;
        // A vehicle that is already active is refused, while a stand is not asked. The reaches are
        // the same as in the scan.
        holds = !holder && placed && item->GetModel() && item->GetType(2) == (drive ? ITEM_VEHICLE : ITEM_TRIPOD) &&
                !(drive && item->IsActive()) &&
                VectorDistanceSq(placed, body->GetPosition()) < (drive ? TROPHY_REACH_SQ : STAND_REACH_SQ);
        break;
    }
    case HUNTER_ACTION_STOP_DRIVING: holds = holder && holder->GetType(2) == ITEM_VEHICLE; break;
    case HUNTER_ACTION_LEAVE: holds = holder && holder->GetType(2) == ITEM_TRIPOD; break;
    default: break;
    }
    if (!holds) {
        // What was shown has gone: the offer goes with it until the next scan.
        action = HUNTER_ACTION_NONE;
        actionTarget = -1;
        return 0;
    }
    // The scan may have put another offer in these members since, and DoAction reads them, so the
    // shown pair is put back.
    action = code;
    actionTarget = target;
    return DoAction();
}

int CHunter::RemoteDoAction(int actionCode, int target) {
    // The code comes from a message, so it is held to the range that starts at
    // HUNTER_ACTION_TROPHY and ends before HUNTER_ACTION_NONE. This depends on the numbering of
    // those codes.
    if (actionCode < HUNTER_ACTION_TROPHY || actionCode >= HUNTER_ACTION_NONE) return 0;
    action = actionCode;
    actionTarget = target;
    // The message has put the body where its owner stands; getting off keeps it there rather
    // than working a place out of this copy's holder, which only follows him between messages.
    float sent[3];
    const bool leaving = actionCode == HUNTER_ACTION_STOP_DRIVING || actionCode == HUNTER_ACTION_LEAVE;
    // The position is copied because DoAction restores the body's saved state before it uses
    // leaveAt. A position outside the playing area is dropped, and DoAction then works out a place
    // from the holder.
    const bool placed = leaving && body && IsInsidePlayingArea(VectorCopy(sent, body->GetPosition()));
    return DoAction(placed ? sent : nullptr);
}

namespace {
// A performed action goes to the other machines: a client's own hunter queues it for the server,
// the host sends it to every connection but the hunter owner's; single player keeps it.
void RelayAction(CHunter* hunter, int code, int param) {
    // The pose is read at the time of the call, so callers must move the body first. For a remote
    // hunter on a machine without a game server nothing is sent, which keeps a received action
    // from being echoed.
    CPhysicsBody* body = hunter->GetBody();
    if (!body) return;
    if (hunter->GetServerSide() != 1 && !hunter->IsRemote()) {
        if (CNetClient* net = g_pGameClient ? g_pGameClient->GetNetClient() : nullptr)
            net->QueueAction(code, param, body->GetPosition(), body->GetYaw(), body->GetPitch());
    } else if (CNetServer* server = g_pGameServer ? g_pGameServer->GetNetServer() : nullptr) {
        server->BroadcastAction(hunter->GetClientId(), hunter->GetId(), code, param, body->GetPosition(), body->GetYaw(),
                                body->GetPitch());
    }
}
}  // namespace

// Returns 1 when the action was done and 0 when it was not. leaveAt matters only for getting off:
// it replaces the computed position when it is not null.
int CHunter::DoAction(const float* leaveAt) {
    if (g_pGame->GetHuntTime() < 0.0f) return 0;
    const int code = action;
    // The action is used up before anything can fail, so the next scan may offer the same thing
    // again as new.
    action = HUNTER_ACTION_NONE;
    auto fail = [this, code]() {
        actionTarget = -1;
        // A failed trophy request keeps the holder; a failure among the vehicle and stand codes
        // clears it.
        if (code >= HUNTER_ACTION_DRIVE && code <= HUNTER_ACTION_LEAVE) holder = nullptr;
        return 0;
    };
    CDatabase* db = Db();
    if (!db || !body) return fail();
    char text[512];

    if (code == HUNTER_ACTION_TROPHY) {
        // A request may come from any machine with any id: it is held to what an offer checks.
        if (!CanTakeTrophyOf(actionTarget)) {
            // An id that names no agent is refused without a warning, as happens when the animal
            // has already been removed.
            if (g_pGame->GetAgent(actionTarget))
                g_pLog->Warning("Trophy request for agent %d refused: not a kill of this hunter within reach.", actionTarget);
            return fail();
        }
        CAnimal* animal = static_cast<CAnimal*>(g_pGame->GetAgent(actionTarget));
        const CAnimalProfile* ap = animal->GetProfile();
        const int gender = animal->GetGender() == GENDER_FEMALE ? GENDER_FEMALE : GENDER_MALE;
        CTrophyRecord t;
        t.species = ap ? ap->name : animal->GetTypeName();
        t.gender = gender;
        t.weight = static_cast<float>(animal->GetWeight());
        t.credits = animal->GetPoints();
        const CLevelInfo* level = db->GetLevel(g_pGame->GetLevelIndex());
        t.location = level && level->description ? level->description : "";
        // Kept apart from t.scope, because a scope without a profile has an empty name and must
        // still rule out the scopeless bonus.
        bool scope = false;
        for (CItem* item : items) {
            // The first carried weapon with a name is recorded; the kill itself is not asked which
            // weapon was used.
            if (t.weapon.empty() && item->GetType(1) == ITEM_WEAPON) t.weapon = ItemName(item);
            if (item->GetType(1) == ITEM_SCOPE) {
                if (!scope) t.scope = ItemName(item);
                scope = true;
            }
        }
        // The record holds a tenth of the world distance: 1500 units are stored as 150.
        t.distance = AnimalKillDistance(animal) * 0.1f;
        // A voided hunt outranks a cheat when both apply. Only status 0 earns credits and a place
        // in the trophy list.
        t.status = huntNullified ? 3 : (g_pGameClient && g_pGameClient->IsCheatUsed() ? 2 : 0);

        const CPlayerProfile* player = db->GetPlayerProfile();
        std::string name;
        // The profile's name is used only for the player at this machine; for other hunters the
        // name stays empty.
        if (g_pGame->GetGameType() == GAME_SINGLE || (g_pGameServer && !IsRemote())) name = player ? player->name : "";
        const std::string genderWord = Lower(ANIMAL_GENDER_NAMES[gender]);
        const int weight = animal->GetWeight();

        if (t.status == 0) {
            int total = t.credits;
            if (g_pGame->GetGameType() == GAME_SINGLE) {
                std::snprintf(text, sizeof(text), "Congratulations \"%s\"!", name.c_str());
                Announce(text);
                if (g_pGameClient) {
                    g_pGameClient->ShowMessage("You just bagged a", 0);
                    std::snprintf(text, sizeof(text), "%d pound %s %s for %d credits.", weight, genderWord.c_str(),
                                  t.species.c_str(), t.credits);
                    g_pGameClient->ShowMessage(text, 0);
                }
            } else {
                std::snprintf(text, sizeof(text), "\"%s\" has bagged a", name.c_str());
                Announce(text);
                std::snprintf(text, sizeof(text), "%d pound %s %s for %d credits.", weight, genderWord.c_str(),
                              t.species.c_str(), t.credits);
                Announce(text);
            }
            // The weight must exceed the profile's maximum for that gender; equalling it is not a
            // record.
            if (ap && t.weight > ap->weightMax[gender]) Announce("World Record!");
            // Adds to the record and the running total together, so the two agree. A one-hit kill
            // worth 400 credits, with a compound bow and no scope, makes 400 + 25 + 150 + 50 =
            // 625.
            auto grant = [&](int entry, int amount, const char* line) {
                t.bonuses[entry] += amount;
                total += amount;
                Announce(line);
            };
            if (animal->GetHitCount() < 2) grant(BONUS_CLEAN_KILL, 25, "BONUS: +25 credits for clean kill!");
            // At most one weapon bonus is given, for the first carried weapon that has one. A
            // weapon without a bonus is passed over and the search goes on.
            for (CItem* item : items) {
                if (item->GetType(1) != ITEM_WEAPON || !item->GetProfile()) continue;
                const CItemProfile* p = item->GetProfile();
                // Recurve and compound bows share one item type and are told apart by profile
                // name, so this test must come before the plain bow test.
                if (p->type == ITEM_BOW &&
                    (ContainsNoCase(p->name, "Spree-Mart Special") || ContainsNoCase(p->name, "Hand-Crafted"))) {
                    grant(BONUS_RECURVE_BOW, 250, "BONUS: +250 credits for using a recurve bow!");
                } else if (p->type == ITEM_BOW) {
                    grant(BONUS_COMPOUND_BOW, 150, "BONUS: +150 credits for using a compound bow!");
                } else if (p->type == ITEM_CROSSBOW) {
                    grant(BONUS_CROSSBOW, 125, "BONUS: +125 credits for using a crossbow!");
                } else if (p->type == ITEM_SHOTGUN) {
                    grant(BONUS_SHOTGUN, 75, "BONUS: +75 credits for using a shotgun!");
                } else if (p->type == ITEM_MUZZLELOADER) {
                    grant(BONUS_MUZZLELOADER, 50, "BONUS: +50 credits for using a muzzleloader!");
                } else if (p->type == ITEM_SINGLE_SHOT_RIFLE) {
                    grant(BONUS_SINGLE_SHOT, 25, "BONUS: +25 credits for using a single shot rifle!");
                } else {
                    continue;
                }
                break;
            }
            // Counts only if the player's profile asks for dangerous animals. Either gender of
            // brown bear qualifies, but only a male moose.
            if (player && player->dangerousAnimals &&
                (t.species == "Brown Bear" || (t.species == "Moose" && gender == GENDER_MALE)))
                grant(BONUS_DANGEROUS, 100, "BONUS: +100 credits for dangerous animal kill!");
            if (!scope) grant(BONUS_SCOPELESS, 50, "BONUS: +50 credits for scopeless shot!");

            // This is the slot push_back will fill further down, so it must be taken before the
            // record is added.
            const int index = static_cast<int>(trophies.size());
            if (bestTrophy < 0 || bestTrophy >= index) {
                bestTrophy = index;
            } else {
                const CTrophyRecord& best = trophies[static_cast<size_t>(bestTrophy)];
                int bestTotal = best.credits;
                for (int b : best.bonuses) bestTotal += b;
                // A tie goes to the newer trophy: against a best of 400 + 25, a new total of 425
                // takes over.
                if (total >= bestTotal) bestTrophy = index;
            }
            score += total;
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            // The C library counts months from 0 and years from 1900, hence the additions below.
            t.day = static_cast<unsigned char>(local.tm_mday);
            t.month = static_cast<unsigned char>(local.tm_mon + 1);
            t.hour = static_cast<unsigned char>(local.tm_hour);
            t.minute = static_cast<unsigned char>(local.tm_min);
            t.second = static_cast<unsigned char>(local.tm_sec);
            t.year = local.tm_year + 1900;
            trophies.push_back(t);
            // A First Trophy match ends a few seconds after its first trophy; the server keeps
            // to the game type and to one countdown a map.
            if (g_pGame->GetGameType() != GAME_SINGLE && g_pGameServer) g_pGameServer->StartEndCountdown();
        } else {
            // Nothing is stored or scored on this path, but the animal is still relayed and
            // removed like any other.
            std::snprintf(text, sizeof(text), "Hey \"%s\", you just bagged a %d pound %s %s.", name.c_str(), weight,
                          genderWord.c_str(), t.species.c_str());
            Announce(text);
            Announce(t.status == 2 ? "No credits because you're using a cheat code."
                                   : "No credits because this hunt has been nullified by a hunting infraction.");
        }
        // The other machines take the trophy of the animal as they know it.
        RelayAction(this, code, IsRemote() || GetServerSide() == 1 ? actionTarget : animal->GetRemoteId());
        // Must stay last, since the messages and the relay above still read the animal.
        g_pGame->RemoveAgent(actionTarget);
        return 1;
    }

    if (code == HUNTER_ACTION_DRIVE || code == HUNTER_ACTION_ENTER) {
        // For a remote request the index is whatever the message held, so it is checked against
        // the item list before use.
        CItem* item = actionTarget >= 0 && actionTarget < GetItemCount() ? items[static_cast<size_t>(actionTarget)] : nullptr;
        const int kind = code == HUNTER_ACTION_DRIVE ? ITEM_VEHICLE : ITEM_TRIPOD;
        if (!item || item->GetType(2) != kind || !item->GetPlacedPosition()) return fail();
        if (code == HUNTER_ACTION_ENTER && !item->GetModel()) return fail();
        holder = static_cast<CHunterHolder*>(item);
        // The hunter's own physics state is saved before the holder alters a copy of it; getting
        // off restores what is saved here.
        body->SaveState();
        CPhysicsState state;
        body->CopyState(&state);
        holder->GetPhysicsSettings(&state);
        body->SetState(state);
        float p[3];
        VectorCopy(p, holder->GetPlacedPosition());
        // A driver sits at ground level plus the eye height the holder has just set: ground at 40
        // and an eye height of 5 give 45.
        if (code == HUNTER_ACTION_DRIVE) p[1] = g_pGame->GetTerrainHeight(p[0], p[2], 0) + state.eyeHeight;
        else VectorCopy(p, static_cast<CTripod*>(holder)->GetSeatPoint());   // the stand kind seats on its seat point
        body->SetPosition(p);
        body->ClearVelocity();
        body->ClearControls();
        body->SetYaw(holder->GetHeading());
        if (code == HUNTER_ACTION_DRIVE) {
            if (hands) hands->SetAlpha(0.0f);
            if (g_pRender) g_pRender->SetCameraFov(60.0f);
            g_pGame->SetTerrainDetail(0);
        }
        // Called once the body is in place. The relay follows, so the message carries the seated
        // pose.
        holder->OnEnter();
        RelayAction(this, code, actionTarget);
        return 1;
    }

    if (code == HUNTER_ACTION_STOP_DRIVING || code == HUNTER_ACTION_LEAVE) {
        if (!holder) return fail();
        holder->OnLeave();
        // Brings back the state saved on entering. The copy below is taken afterwards so that its
        // eye height is the walking one.
        body->RestoreState();
        CPhysicsState state;
        body->CopyState(&state);
        float p[3];
        VectorCopy(p, holder->GetPlacedPosition());
        float m[9];
        MatrixIdentity(m);
        if (COrvelModelInstance* model = holder->GetModel()) model->GetOrientation(m);
        if (code == HUNTER_ACTION_STOP_DRIVING) {
            const float r = holder->GetProfile() ? holder->GetProfile()->Get(ITEM_RADIUS) : 0.0f;
            // Steps back along the first and third rows of the model's orientation, clear of the
            // vehicle. A radius of 2 with an unturned model moves 16 units down both x and z;
            // without a profile the radius is 0 and the hunter stays at the vehicle's spot.
            for (int i = 0; i < 3; ++i) p[i] = p[i] - 8.0f * r * m[i] - 8.0f * r * m[6 + i];
        } else {
            // A stand is left 15 units along the third row of its orientation.
            for (int i = 0; i < 3; ++i) p[i] = p[i] + 15.0f * m[6 + i];
        }
        // Replaces whatever height the offsets gave, so the hunter lands on the terrain at the new
        // spot.
        p[1] = g_pGame->GetTerrainHeight(p[0], p[2], 0) + state.eyeHeight;
        if (leaveAt) VectorCopy(p, leaveAt);
        body->SetPosition(p);
        body->ClearVelocity();
        body->ClearControls();
        if (code == HUNTER_ACTION_LEAVE) body->SetYaw(holder->GetHeading() - 180.0f);
        if (code == HUNTER_ACTION_STOP_DRIVING) {
            // The hands return only in first person.
            if (firstPerson && hands) hands->SetAlpha(1.0f);
            if (g_pRender) g_pRender->SetCameraFov(60.0f);
            g_pGame->SetTerrainDetail(0);
        }
        // Cleared only here, as the heading and placement above are still read from the holder.
        holder = nullptr;
        RelayAction(this, code, 0);
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Bag limits and voiding

void CHunter::OnAnimalKilled(CAnimal* animal) {
    if (!animal) return;
    // Counted before any limit is looked at, so kills that void the hunt are included.
    ++killsCredited;
    const CAnimalProfile* ap = animal->GetProfile();
    const bool showsMessages = !IsRemote() && g_pGameClient;
    // A species with this message voids the hunt whatever the bag limits say; its limit, if there
    // is one, is still counted down below.
    if (ap && !ap->cannotBeKilledMsg.empty()) {
        NullifyHunt();
        if (showsMessages) g_pGameClient->SetCenterMessage(ap->cannotBeKilledMsg.c_str());
    }
    const char* species = animal->GetTypeName();
    CBagLimit* limit = nullptr;
    // Every other species test ignores case, so does this one: "moose" on a PREY line limits moose.
    for (CBagLimit& b : bagLimits)
        if (StrICmp(b.name, species) == 0) {
            limit = &b;
            break;
        }
    // A species without a limit is unrestricted, and an animal without a trophy uses up none of
    // it.
    if (!limit || !AnimalHasTrophy(animal)) return;
    const int gender = animal->GetGender() == GENDER_FEMALE ? GENDER_FEMALE : GENDER_MALE;
    limit->totalLeft -= 1;
    if (gender == GENDER_MALE) limit->malesLeft -= 1;
    else limit->femalesLeft -= 1;
    // Reaching zero is allowed and going below it is not. With a total of 2 and one male, a second
    // male leaves the total at 0 but males at -1, which voids the hunt.
    if (limit->malesLeft < 0 || limit->totalLeft < 0 || limit->femalesLeft < 0) {
        NullifyHunt();
        if (showsMessages) {
            std::string text = std::string("You have exceeded your limit for ") + species + " " +
                               (gender == GENDER_MALE ? "Male." : "Female.") +
                               "  Please hunt responsibly and do not go over your bag limit.  These limits are carefully "
                               "set to control and protect animal populations, for the benefit of all hunters.  As a "
                               "warning you will not gain any trophies or credits for this hunt, but may continue "
                               "hunting if you wish.";
            g_pGameClient->SetCenterMessage(text.c_str());
        }
    }
}

void CHunter::NullifyHunt() {
    // The flag outlives the cleared list: DoAction reads it and gives later trophies status 3.
    huntNullified = 1;
    score = -1;
    bestTrophy = -1;
    trophies.clear();
}
