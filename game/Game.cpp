/*
 * Brings the game up and down and moves it between menus, sessions and levels. Init builds the
 * database, physics world, fonts and, except on a dedicated server, the menu interface; a
 * dedicated server also loads its data and opens its session there. StartSession creates the
 * server and client through StartGame and then hosts, loads a level or connects, depending on
 * netMode and gameType. The session objects live in the globals g_pGameServer and g_pGameClient
 * until StopGame deletes them, and Shutdown takes everything down in dependency order.
 */
#include "game/Game.h"
#include <cstring>
#include <ctime>
#include <new>
#include <optional>
#include "engine/Disk.h"
#include "engine/Grfx.h"
#include "engine/Log.h"
#include "engine/OrvelNetClient.h"
#include "engine/OrvelWorld.h"
#include "engine/Random.h"
#include "engine/Strings.h"
#include "engine/Time.h"
#include "game/DynamicObjectSet.h"
#include "game/FPSPhysics.h"
#include "game/Globals.h"
#include "platform/DialogWindow.h"
#include "session/GameClient.h"
#include "net/NetServer.h"
#include "session/GameServer.h"
#include "ui/UserInterface.h"
#include "data/Database.h"

namespace {
// Indexed by the SESSION_ values 0 to 8, so the order must follow that enum.
const char* const SESSION_TEXTS[] = {
    "Succeeded.",
    "Game startup error!",
    "Could not start server!",
    "Could not load level!",
    "Could not connect to server!",
    "Client disconnected by server!",
    "Wrong password!",
    "Canceled by user!",
    "Missing level!",
};

const char* const PROFILES_FOLDER = "Profiles\\";

}

const char* GetSessionResultText(int result) {
    if (result < 0 || result >= static_cast<int>(sizeof(SESSION_TEXTS) / sizeof(SESSION_TEXTS[0]))) return "";
    return SESSION_TEXTS[result];
}

CGame::CGame() {
    // The end of the map is a valid place for the cursor before the first walk.
    agentCursor = agents.end();
    ResetTimeOfDay();
}

CGame::~CGame() { Shutdown(); }

int CGame::Init(const CStartSettings& startSettings) {
    // The game works on its own copy: the join address below is edited in it, not in the caller's
    // settings.
    settings = startSettings;
    // A fixed seed makes the menus' draws (tips, random maps) replay as the level's do.
    OrvelSrand(levelSeed >= 0 ? static_cast<unsigned int>(levelSeed) : static_cast<unsigned int>(std::time(nullptr)));

    database = new (std::nothrow) CDatabase;
    if (!database) {
        g_pLog->Error("Could not create CDatabase!");
        return 0;
    }
    physics = new (std::nothrow) CFPSPhysics;
    if (!physics) {
        g_pLog->Error("Could not create CFPSPhysics!");
        return 0;
    }

    // The fonts and the menus' art are looked up once each.
    std::optional<CDisk::CLoadScope> lookups(std::in_place);
    // A missing font fails start-up without a line of its own.
    mediumFont = g_pRender->LoadResource("Data\\Art2D\\Fonts\\MediumFont.pcx");
    if (mediumFont < 0) return 0;
    bigFont = g_pRender->LoadResource("Data\\Art2D\\Fonts\\BigFont.pcx");
    if (bigFont < 0) return 0;
    smallFont = g_pRender->LoadResource("Data\\Art2D\\Fonts\\SmallFont.pcx");
    if (smallFont < 0) return 0;
    // The sample text has capitals and descenders, so its measured height covers both; 2 is added
    // as line spacing.
    int* heights[3] = {&mediumFontHeight, &bigFontHeight, &smallFontHeight};
    const int fonts[3] = {mediumFont, bigFont, smallFont};
    for (int i = 0; i < 3; ++i) {
        int width = 0, height = 0;
        g_pGrfx->GetTextSizeFS(g_pRender->GetTextureId(fonts[i]), &width, &height, "QWERTYPqwertyp");
        *heights[i] = height + 2;
    }

    // The join case and the splash screen below use menuInterface unchecked; they rely on this
    // having succeeded in every mode but the dedicated one.
    if (settings.startMode != START_DEDICATED && !StartInterface(0)) return 0;
    // Ends the lookup scope before the mode's own work; LoadGeneralFiles opens one for itself.
    lookups.reset();

    switch (settings.startMode) {
    case START_JOIN: {
        netMode = NET_INTERNET_CLIENT;
        if (!std::strchr(settings.serverAddress, ':')) {
            // Room for the 6 characters of the default port and the closing zero: a 64-byte field
            // would keep 57 characters of address. A longer address is cut first, since strcat
            // checks no bounds.
            const size_t room = sizeof(settings.serverAddress) - std::strlen(":23456") - 1;
            if (std::strlen(settings.serverAddress) > room) settings.serverAddress[room] = 0;
            std::strcat(settings.serverAddress, ":23456");
        }
        menuInterface->SetJoinAddress(settings.serverAddress);
        menuInterface->SetJoinPassword(settings.password);
        break;
    }
    case START_LISTEN:
        netMode = NET_LISTEN_HOST;
        gameType = settings.gameType;
        break;
    case START_DEDICATED: {
        netMode = NET_DEDICATED;
        gameType = settings.gameType;
        // Tries the player with id 0 and creates one only if none becomes current.
        if (!database->GetPlayerProfile()) database->SelectPlayer(0);
        if (!database->GetPlayerProfile()) {
            const int id = database->AddPlayer("Player");
            if (id < 0) return 0;
            database->SelectPlayer(id);
        }
        std::atomic<float> progress{0.0f};
        if (!LoadGeneralFiles(&progress)) return 0;
        // The load replaced the player map: make sure a player is current again.
        if (!database->GetPlayerProfile()) {
            const int id = database->AddPlayer("Player");
            if (id < 0) return 0;
            database->SelectPlayer(id);
        }
        // Needs the current player and the level list, so it comes after the load; StartSession
        // then reads the server name it leaves in the profile.
        ApplyMatchSettings();
        if (StartSession(nullptr, nullptr, nullptr) != SESSION_OK) {
            StopGame();
            return 0;
        }
        CreateServerDialog();
        break;
    }
    default:
        break;
    }

    if (settings.startMode != START_DEDICATED) menuInterface->OpenScreen(SCREEN_SPLASH);
    return 1;
}

// Fills the database in order and answers 0 at the first required part that fails. Players and
// levels are not among those: their results are not checked here. Progress gets 0.1 after the
// preload, and the item and hunter loaders are handed 0.6 and 0.3, which together make 1.
int CGame::LoadGeneralFiles(std::atomic<float>* progress) {
    if (!database) return 0;
    // The load names most files more than once: each is looked up once.
    CDisk::CLoadScope lookups;
    g_pLog->Debug(">>> Loading players...");
    database->LoadPlayers(PROFILES_FOLDER);

    g_pLog->Debug(">>> Loading general files...");
    if (!database->PreloadFiles("Data\\InGamePreload.txt")) return 0;
    if (progress) progress->store(progress->load() + 0.1f);

    g_pLog->Debug(">>> Loading game variables...");
    if (!database->LoadAISettings("Data\\AISettings.txt")) return 0;
    if (!database->LoadWeatherSettings("Data\\WeatherSettings.txt")) return 0;

    g_pLog->Debug(">>> Looking for available locations...");
    database->LoadLevels("Data\\Levels");
    for (int i = 0; i < database->GetLevelCount(); ++i) {
        const CLevelInfo* level = database->GetLevel(i);
        if (!level) continue;
        g_pLog->Debug("*** Level \"%s\" (%s) found.", level->description ? level->description : "",
                      level->folder ? level->folder : "");
    }

    g_pLog->Debug(">>> Loading items...");
    // The loaders publish as they go: the progress threads redraw from the shared value.
    const int items = database->LoadItemProfiles("Data\\Items", "Profile.txt", progress, 0.6f);
    if (items < 1) return 0;
    // Runs once both the players and the item profiles are loaded, as it needs the two.
    database->ValidatePlayerItems();

    g_pLog->Debug(">>> Loading hunters...");
    const int hunters = database->LoadHunterProfile("Data\\Hunters\\Profile.txt", progress, 0.3f);
    if (!hunters) return 0;

    g_pLog->Debug(">>> Parsing animals...");
    if (database->LoadAnimalProfiles("Data\\Animals", "Profile.txt") < 1) return 0;
    return 1;
}

// The session and interface go first, then agents and level, then the physics world and database
// they may use. Pointers are cleared on the way, so the destructor can run this again after an
// explicit call.
void CGame::Shutdown() {
    StopGame();
    StopInterface();
    // A dedicated server has no client to take its agents and level down: do it here,
    // before the bodies' physics world goes.
    RemoveAllAgents();
    UnloadLevel(0);
    delete physics;
    physics = nullptr;
    if (database) {
        // The players live in the database, so they are saved before it is deleted.
        database->SavePlayers(PROFILES_FOLDER);
        delete database;
        database = nullptr;
    }
    delete dynamicObjects;
    dynamicObjects = nullptr;
}

// Replaces whichever interface exists: both are stopped first, so a menu and a hunt interface
// never come out of this together. On failure neither is left, and callers must not use the old
// pointers.
int CGame::StartInterface(int inHunt) {
    StopInterface();
    // A reference to the field itself, so the new interface is already reachable through the game
    // while Start runs, and StopInterface can delete it if Start fails.
    CUserInterface*& target = inHunt ? huntInterface : menuInterface;
    target = new (std::nothrow) CUserInterface;
    if (!target) {
        g_pLog->Error("Could not create CUserInterface!");
        return 0;
    }
    if (inHunt) {
        huntScene = g_pRender->CreateScene(1);
    } else {
        menuScene = g_pRender->CreateScene(0);
        previewScene = g_pRender->CreateScene(0);
    }
    if (!target->Start(inHunt)) {
        g_pLog->Error("Could not start CUserInterface!");
        StopInterface();
        return 0;
    }
    return 1;
}

// The interfaces are deleted before the scenes they were started with. Without a renderer there is
// nothing to destroy, and the handles are just forgotten.
void CGame::StopInterface() {
    delete huntInterface;
    huntInterface = nullptr;
    delete menuInterface;
    menuInterface = nullptr;
    if (!g_pRender) {
        huntScene = menuScene = previewScene = -1;
        return;
    }
    for (int* scene : {&huntScene, &menuScene, &previewScene}) {
        if (*scene < 0) continue;
        // The renderer is moved back to the level scene before its active scene is destroyed.
        if (*scene == g_pRender->GetActiveScene()) SetActiveScene(0);
        g_pRender->DestroyScene(*scene);
        *scene = -1;
    }
}

// Creates and starts what netMode asks for: a client mode has no server, a dedicated one no
// client, the others both. The globals are overwritten, so an earlier session must have been ended
// with StopGame. After a failure the objects already made stay in the globals until StopGame.
int CGame::StartGame() {
    CGameServer* server = nullptr;
    if (netMode != NET_LAN_CLIENT && netMode != NET_INTERNET_CLIENT) {
        server = g_pGameServer = new (std::nothrow) CGameServer;
        if (!server) {
            g_pLog->Error("Could not create CGameServer!");
            return 0;
        }
    }
    if (netMode != NET_DEDICATED) {
        // The client is told whether a server runs in the same process.
        g_pGameClient = new (std::nothrow) CGameClient(server ? 1 : 0);
        if (!g_pGameClient) {
            g_pLog->Error("Could not create CGameClient!");
            return 0;
        }
    }
    // Both objects exist before either starts, and the server starts ahead of the client.
    if (g_pGameServer && !g_pGameServer->Start()) {
        g_pLog->Error("Could not start CGameServer!");
        return 0;
    }
    if (g_pGameClient && !g_pGameClient->Start()) {
        g_pLog->Error("Could not start CGameClient!");
        return 0;
    }
    return 1;
}

// Clears the last session's messages and rank notice, then takes one of three paths: no client
// (dedicated), a client that is also the host, or a client that joins by address. Only the last
// uses address and password, and null counts as empty for both.
int CGame::StartSession(const char* address, const char* password, std::atomic<float>* progress) {
    messageLog.clear();
    ClearNewRank();
    if (!StartGame()) return SESSION_STARTUP_ERROR;

    const CPlayerProfile* profile = database ? database->GetPlayerProfile() : nullptr;
    const char* serverName = profile ? profile->serverName : "";
    if (!g_pGameClient) {
        // A dedicated server: the only thing that can fail here is its own start.
        if (gameType != GAME_SINGLE && (!g_pGameServer || !g_pGameServer->Init(serverName)))
            return SESSION_SERVER_FAILED;
        return SESSION_OK;
    }
    if (g_pGameClient->IsHost()) {
        // A network host goes through the server's Init; only single player changes level directly
        // from here, and so only it passes progress on.
        if (gameType != GAME_SINGLE) {
            if (!g_pGameServer || !g_pGameServer->Init(serverName)) return SESSION_SERVER_FAILED;
        } else if (!ChangeLevel(progress)) {
            return SESSION_LEVEL_FAILED;
        }
        return SESSION_OK;
    }
    if (!g_pGameClient->Connect(address ? address : "", password ? password : "")) {
        g_pLog->Debug("*** CLIENT COULD NOT CONNECT TO \"%s\"!", address ? address : "");
        return SESSION_CONNECT_FAILED;
    }
    // A connection alone is not success: the server must also send its start message, and each
    // other outcome of the wait is turned into its own result.
    const int wait = g_pGameClient->AwaitServerStartMsg();
    if (wait == AWAIT_STARTED) return SESSION_OK;
    g_pLog->Debug("*** CLIENT DISCONNECTED FROM SERVER DURING \"AwaitServerStartMsg\"!");
    return SessionResultOfWait(wait);
}

int SessionResultOfWait(int wait) {
    switch (wait) {
    case AWAIT_STARTED: return SESSION_OK;
    case AWAIT_CANCELLED: return SESSION_CANCELLED;
    case AWAIT_CONNECTION_LOST: return SESSION_DISCONNECTED;
    case AWAIT_LEVEL_FAILED: return SESSION_LEVEL_FAILED;
    case AWAIT_REFUSED: return SESSION_WRONG_PASSWORD;   // the server refuses only a wrong password
    default: return SESSION_STARTUP_ERROR;               // no answer the wait gives: no false reason
    }
}

void CGame::StopGame() {
    delete g_pGameServer;
    g_pGameServer = nullptr;
    delete g_pGameClient;
    g_pGameClient = nullptr;
}

// Takes the game from a finished hunt to the summary screen. The client is stopped and started
// again first, and the restart is requested last, once the summary is open. A dedicated server has
// no screens and is done after the first part.
int CGame::RestartClient(const std::vector<CPlayerResult>& results) {
    if (g_pGameClient) {
        g_pGameClient->Stop(1);
        if (!g_pGameClient->Start()) return 0;
        g_pGameClient->SetPlayState(PLAY_RUNNING);
    }
    if (netMode == NET_DEDICATED) return 1;
    // A menu that is still there is only switched over; otherwise one is built, which also deletes
    // the hunt interface.
    if (menuInterface) {
        menuInterface->SetPlayerResults(results);
        menuInterface->ChangeScreen(SCREEN_HUNT_SUMMARY);
    } else {
        if (!StartInterface(0)) return 0;
        // The rank and grand slam notices wait in the game object until a new menu can take them,
        // and are then cleared so that they show once.
        if (newRank >= 0) menuInterface->SetNewRankNotice(newRank);
        newRank = -1;
        if (grandSlamPending) {
            menuInterface->SetGrandSlamNotice();
            grandSlamPending = 0;
        }
        menuInterface->SetPlayerResults(results);
        menuInterface->OpenScreen(SCREEN_HUNT_SUMMARY);
    }
    if (g_pGameClient) g_pGameClient->RequestRestart();
    return 1;
}

// A scene that was not created leaves the active one as it is, as does an unknown number.
void CGame::SetActiveScene(int which) {
    if (!g_pRender) return;
    switch (which) {
    case 0: g_pRender->SetActiveScene(0); break;
    case 1:
        if (menuScene >= 0) g_pRender->SetActiveScene(menuScene);
        else if (huntScene >= 0) g_pRender->SetActiveScene(huntScene);
        break;
    case 2:
        if (previewScene >= 0) g_pRender->SetActiveScene(previewScene);
        break;
    default: break;
    }
}

int CGame::AnnounceLevelStart(const char* levelFolder) {
    // Every connection hears of the level first; the wait lets the message go out.
    if (CNetServer* server = g_pGameServer ? g_pGameServer->GetNetServer() : nullptr)
        server->SendLevelStartToAll(levelFolder ? levelFolder : "");
    // Sends and receives about every 33 ms for two seconds, roughly 60 rounds. The caller is held
    // for the whole time, even without a server.
    const double start = GetTimeDouble();
    while (GetTimeDouble() - start < 2.0) {
        if (g_pGameServer) {
            g_pGameServer->ReceiveAll();
            g_pGameServer->SendAll();
        }
        SleepMs(33);
    }
    return 1;
}

void CGame::LogMessage(const char* text) {
    if (text) messageLog.emplace_back(text);
}

// The hunt interface comes first when both exist, the reverse of GetInterface.
void CGame::SetInterfaceScreen(int screen) {
    if (huntInterface) huntInterface->OpenScreen(screen);
    else if (menuInterface) menuInterface->OpenScreen(screen);
}

// Copies the start settings into the current player's profile and does nothing without one. A
// dedicated server takes them all; other modes take only the first few and keep the rest of the
// profile as the player left it.
void CGame::ApplyMatchSettings() {
    CPlayerProfile* profile = database ? database->GetPlayerProfile() : nullptr;
    if (!profile) return;
    profile->publish = settings.noPublish ? 0 : 1;
    // The profile numbers the types differently: GAME_FIRST_TROPHY (1) becomes 0, GAME_BEST_TROPHY
    // stays 2, and anything else, such as GAME_MOST_POINTS (3), becomes 1.
    profile->gameType = settings.gameType == 1 ? 0 : (settings.gameType == 2 ? 2 : 1);
    profile->maxPlayers = settings.maxPlayers;
    SafeCopy(profile->password, settings.password, sizeof(profile->password));
    // An empty name keeps the one already in the profile.
    if (settings.serverName[0]) SafeCopy(profile->serverName, settings.serverName, sizeof(profile->serverName));
    if (settings.startMode != START_DEDICATED) {
        profile->dedicated = 0;
        return;
    }
    profile->dedicated = 1;
    profile->timeLimit = settings.timeLimit;
    profile->showHunters = settings.showHunters;
    profile->autoKick = settings.autoKick;
    profile->noVehicles = settings.noVehicles;
    profile->randomMaps = settings.randomMaps;
    bool firstMapFound = false;
    if (settings.firstMap[0]) {
        // The first match in index order wins, so a short text that fits several levels picks the
        // lowest index.
        for (int i = 0; i < database->GetLevelCount(); ++i) {
            const CLevelInfo* level = database->GetLevel(i);
            if (level && level->description && stristr(level->description, settings.firstMap)) {
                profile->location = i;
                firstMapFound = true;
                break;
            }
        }
    }
    // Without a match the profile's earlier location stands if it is still in range. This comes
    // before the warning, so the warning names the level really chosen.
    if (profile->location < 0 || profile->location >= database->GetLevelCount()) profile->location = 0;
    if (settings.firstMap[0] && !firstMapFound && g_pLog) {
        const CLevelInfo* level = database->GetLevel(profile->location);
        g_pLog->Warning("No level matches -firstmap:\"%s\": \"%s\" is hosted first.", settings.firstMap,
                        level && level->description ? level->description : "");
    }
    profile->firstDayHour = settings.firstDayHour;
    profile->gameTimeMultiplier = static_cast<float>(settings.gameTimeMultiplier);
    profile->snowAndRain = settings.snowAndRain;
    profile->dangerousAnimals = settings.dangerousAnimals;
    profile->expertMode = settings.expertMode;
}

// A running server writes its own info; otherwise the client's connection supplies what it has.
// With neither, the answer is 0 and out is untouched.
int CGame::GetServerStatus(unsigned char out[76]) {
    if (g_pGameServer && g_pGameServer->GetNetServer()) {
        g_pGameServer->GetServerInfo()->Write(out);
        return 1;
    }
    if (g_pGameClient && g_pGameClient->GetNetClient() && g_pRender) {
        if (COrvelNetClient* net = g_pRender->GetNetClient()) {
            int length = 0;
            return net->GetServerStatus(out, &length, CServerInfo::SIZE) ? 1 : 0;
        }
    }
    return 0;
}

// Byte 3 of the status block holds the flags; 0 also stands for no status at all.
int CGame::GetServerFlags() {
    unsigned char status[CServerInfo::SIZE];
    return GetServerStatus(status) ? status[3] : 0;
}

void CGame::RenderPreviewScene() {
    if (previewScene >= 0 && g_pRender) g_pRender->RenderScene(previewScene);
}

int CGame::EndWithError(const char* reason) {
    // The reason goes through "%s", so a percent sign in it is logged as plain text.
    if (g_pLog) g_pLog->Error("%s", reason);
    fatalError = 1;
    running = 0;
    return 0;
}
