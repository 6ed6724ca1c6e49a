/*
 * Runs the whole program from start-up to exit code. The command line is read first, because it
 * decides on the window, the intro and the dedicated server; then come the game object, the
 * player's settings, the engine, the packs, the game's own start and the frame loop. Warnings
 * found before the engine exists are kept and logged once its log is there. Clean-up runs in the
 * opposite direction and is reached from every failure: game, engine, components, window.
 */
#include "app/WinMain.h"
#include <string>
#include <vector>
#include "app/UserFolder.h"
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include "data/ConfigBlock.h"
#include "engine/Disk.h"
#include "engine/Grfx.h"
#include "engine/Log.h"
#include "engine/Orvel.h"
#include "engine/OrvelConfig.h"
#include "engine/OrvelWorld.h"
#include "engine/Strings.h"
#include "game/Game.h"
#include "game/Globals.h"
#include "game/MediaHelpers.h"
#include "game/StartSettings.h"
#include "platform/Com.h"
#include "platform/Cursor.h"
#include "platform/IntroMovie.h"
#include "platform/MasterVolume.h"
#include "platform/ServerBrowserKey.h"
#include "platform/ServerConsole.h"
#include "platform/Window.h"

namespace {
const char* const BASE_FOLDER = "Game";
const char* const ENGINE_CONFIG = "Orvel.cfg";
const char* const ENGINE_DEFAULT_CONFIG = "Orvel_default.cfg";
const char* const SETTINGS_FILE = "Profiles\\Cfg.dat";

// The data is installed when the game folder holds the pack or the data folder.
bool DataInstalledLocally() {
    std::error_code ec;
    const std::filesystem::path game = CDisk::GetGameFolder();
    return std::filesystem::exists(game / "Data.spk", ec) || std::filesystem::is_directory(game / "Data", ec);
}

// Why the game folder cannot be the one the game reads: missing, or without its data (no
// "Data" folder and no pack). Empty when it looks right.
std::string GameFolderProblem() {
    std::error_code ec;
    const std::string& folder = CDisk::GetGameFolder();
    // An empty variable counts as unset, so the message names it as the source only when it holds
    // something.
    const char* variable = std::getenv("KESTRELMARK_GAME");
    const std::string from = variable && *variable ? " (from KESTRELMARK_GAME)" : "";
    const std::string fix = ": set KESTRELMARK_GAME to the folder that holds the game's \"Data\" folder.";
    if (!std::filesystem::is_directory(folder, ec)) return "The game folder \"" + folder + "\"" + from + " does not exist" + fix;
    if (std::filesystem::is_directory(std::filesystem::path(folder) / "Data", ec)) return "";
    // Looks only at the folder's own entries, not below them. Names are lowered first so that
    // "DATA.SPK" counts too, and the length test asks for something before the extension. A folder
    // that cannot be listed ends up in the message below.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = entry.path().filename().string();
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name.size() > 4 && (name.ends_with(".spk") || name.ends_with(".zip"))) return "";
    }
    return "The game folder \"" + folder + "\"" + from + " holds no game data (no \"Data\" folder, no pack)" + fix;
}

// What this run starts into, for the start-up's last line.
std::string StartModeText(const CStartSettings& s) {
    switch (s.startMode) {
    case START_JOIN: return std::string("joining ") + s.serverAddress;
    case START_LISTEN: return "hosting a game";
    case START_DEDICATED: return "a dedicated server";
    default: return "the menus";
    }
}

std::string ExecutablePath() {
    std::error_code ec;
    // On Linux this link leads to the running program. If it cannot be read, the path comes back
    // empty.
    std::string path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (path.size() > 259) path.resize(259);
    return path;
}

}

std::string BuildCommandLine(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i]) continue;
        std::string arg = argv[i];
        // The shell has already removed the quotes, so an argument with blanks needs new ones to
        // stay in one piece. For an option they go after the colon: -x:a b becomes -x:"a b", while
        // a plain a b becomes "a b". An argument that holds a quote itself is passed on unchanged.
        if (arg.find_first_of(" \t") != std::string::npos && arg.find('"') == std::string::npos) {
            const size_t colon = arg.find(':');
            if (!arg.empty() && arg[0] == '-' && colon != std::string::npos)
                arg = arg.substr(0, colon + 1) + "\"" + arg.substr(colon + 1) + "\"";
            else
                arg = "\"" + arg + "\"";
        }
        if (!line.empty()) line += ' ';
        line += arg;
    }
    return line;
}

int WinMain(void* instance, void*, const char* commandLine, int) {
    if (!commandLine) commandLine = "";
    // Stays 1 on each path that does not get to the engine's Shutdown: no memory, no engine, an
    // unusable game folder or a failed Init.
    int exitCode = 1;
    // The roots are set only if the caller has not done so already.
    if (CDisk::GetUserFolder().empty()) CDisk::InitRoots();
    // A quit request left from before would end the frame loop after its first frame.
    ClearQuitMessage();

    const bool installedLocally = DataInstalledLocally();
    const std::string mediumRoot = ".";   // no installation medium on Linux: the working folder

    InitializeComponents();
    g_hInstance = instance;
    // Told once the log exists.
    const int browserKeyError = RegisterServerBrowserKey(ExecutablePath().c_str());

    CStartSettings startSettings;
    std::vector<std::string> commandLineWarnings;
    // Has to come before the window is made, since it also settles g_bFullScreen.
    ParseCommandLine(commandLine, &startSettings, &g_bFullScreen, &commandLineWarnings);
    const bool dedicated = startSettings.startMode == START_DEDICATED;
    // A server admin stops a dedicated server with Ctrl-C or SIGTERM, also while it loads.
    if (dedicated) CServerConsole::InstallQuitSignals();

    if (!dedicated) g_hWnd = CreateGameWindow(g_bFullScreen);

    // Without the engine's configuration the player's settings are not trusted either.
    bool useDefaults = !FileExists(ENGINE_CONFIG);

    // The intro belongs to a full-screen start into the menus; joining, hosting and windowed
    // starts go straight on.
    if (g_bFullScreen && startSettings.startMode == START_MENUS) {
        HideCursorFully();
        const std::string folder = installedLocally ? "Media\\" : mediumRoot + "\\";
        PlayIntroMovies(folder.c_str());
    }

    g_pGame = new (std::nothrow) CGame;
    if (g_pGame) {
        bool settingsTried = false, settingsRead = false;
        // The player's settings are read only beside an existing engine configuration. If reading
        // fails, the engine also starts from its default file, so the two never come from
        // different states.
        if (!useDefaults) {
            settingsTried = true;
            settingsRead = LoadConfig(SETTINGS_FILE) != 0;
            if (!settingsRead) useDefaults = true;
        }
        const char* configFile = useDefaults ? ENGINE_DEFAULT_CONFIG : ENGINE_CONFIG;
        g_pOrvel = CreateOrvel("KM2003", configFile, BASE_FOLDER, instance, g_hWnd, g_hWnd, nullptr, 0,
                               g_bFullScreen, dedicated ? 1 : 0);
        if (g_pOrvel) {
            // Must come before the first use of g_pLog. From here on the messages gathered earlier
            // can be told: command line warnings, the user folder report and the browser key
            // error.
            InstallEngineSystems(g_pOrvel);
            g_pLog->SetOutputMode(HasCommandLineFlag(commandLine, "-debug") ? 15 : 13);
            g_pLog->Debug("COMMAND LINE: %s", commandLine);
            for (const std::string& line : commandLineWarnings) g_pLog->Warning("%s", line.c_str());
            const tagUserFolderReport userFolder = PrepareUserFolder();
            for (const std::string& line : userFolder.warnings) g_pLog->Warning("%s", line.c_str());
            for (const std::string& line : userFolder.notes) g_pLog->Normal("%s", line.c_str());
            g_pLog->Normal("Game folder \"%s\", user folder \"%s\".", CDisk::GetGameFolder().c_str(),
                           CDisk::GetUserFolder().c_str());
            if (dedicated) {
                g_pLog->Normal("Engine started without a window (dedicated server).");
            } else {
                int width = 0, height = 0;
                if (g_pGrfx) g_pGrfx->GetVideoMode(&width, &height, nullptr);
                g_pLog->Normal("Engine started: %dx%d, %s.", width, height, g_bFullScreen ? "full screen" : "windowed");
            }
            if (browserKeyError)
                g_pLog->Warning("The server browsers' key file \"%s\" cannot be written (%s).",
                                GetServerBrowserKeyFile().c_str(), std::strerror(browserKeyError));
            const std::string gameFolderProblem = GameFolderProblem();
            if (!gameFolderProblem.empty()) g_pLog->Error("%s", gameFolderProblem.c_str());
            g_pLog->Debug("ENGINE CONFIGURATION: %s", configFile);
            // Three cases share this text: settings not tried, tried but not read, and read with a
            // remark. A failed read without a text is passed over here.
            if (const char* problem = GetConfigLoadProblem(); !settingsTried) {
                g_pLog->Debug("No engine configuration \"%s\": the settings file is not read.", ENGINE_CONFIG);
            } else if (!settingsRead && *problem) {
                // A missing file is the first run; anything else the player should hear of.
                if (std::strcmp(problem, "no settings file") == 0)
                    g_pLog->Debug("Settings file \"%s\" not found: the defaults are used.", SETTINGS_FILE);
                else
                    g_pLog->Warning("Settings file \"%s\" not read (%s): the defaults are used.", SETTINGS_FILE, problem);
            } else if (settingsRead && *problem) {
                g_pLog->Warning("Settings file \"%s\": %s.", SETTINGS_FILE, problem);
            }

            // The engine is running on the default file here. Saving that state as ENGINE_CONFIG
            // lets the next start find it and read the player's settings again; for this run those
            // are set to defaults too.
            if (useDefaults) {
                if (!g_pRender->GetConfig()->Save(ENGINE_CONFIG))
                    g_pLog->Error("The engine settings \"%s\" cannot be written (%s).", ENGINE_CONFIG,
                                  CDisk::GetWriteError().c_str());
                else if (settingsTried)
                    g_pLog->Normal("Engine settings \"%s\" rewritten with the defaults.", ENGINE_CONFIG);
                else
                    g_pLog->Normal("Engine settings \"%s\" written with the defaults.", ENGINE_CONFIG);
                SetDefaultConfig();
            }

            if (!dedicated) {
                HideCursorFully();
                for (int i = 0; i < 3; ++i) {
                    g_pRender->BeginFrame();
                    g_pRender->BeginScene(1);
                    g_pGrfx->FillScreen(1, 1, 0, 0, 0);
                    g_pRender->EndScene();
                    g_pRender->EndFrame();
                }
            }

            g_pDisk->LoadPacks(".");
            if (!installedLocally) g_pDisk->LoadPacks(mediumRoot.c_str());

            // A game folder problem, logged above, keeps Init from running at all. Either failure
            // skips the loop but still reaches the clean-up below.
            if (gameFolderProblem.empty() && g_pGame->Init(startSettings)) {
                g_pLog->Normal("Game data loaded; starting %s.", StartModeText(startSettings).c_str());
                float savedVolume = 0.0f;
                int volumeSaved = 0;
                if (!dedicated) {
                    if (g_bFullScreen && g_pGrfx) {
                        int width = 0, height = 0;
                        g_pGrfx->GetVideoMode(&width, &height, nullptr);   // the engine sizes its own window
                    }
                    // The system volume is noted before the game sets its own, and is put back
                    // after the loop only if it could be read. A setting of 80 becomes 0.8.
                    volumeSaved = GetMasterVolume(&savedVolume);
                    SetMasterVolume(static_cast<float>(g_Config.masterVolume) / 100.0f);
                    g_pGrfx->SetGamma(static_cast<float>(g_Config.gamma) / 100.0f);
                }
                // At least one frame runs, because Frame is asked first. The loop ends when the
                // game is done, a quit was posted or a stop signal came in.
                while (g_pGame->Frame() && !IsQuitPosted() && !CServerConsole::QuitRequested()) {}
                if (!dedicated && volumeSaved) SetMasterVolume(savedVolume);
                // Shutdown's answer is the exit code unless something worse is known: a fatal game
                // error makes it 1. Write failures are counted only afterwards, so files written
                // while shutting down are included.
                exitCode = g_pOrvel->Shutdown();
                if (g_pGame->HasFatalError()) exitCode = 1;
                // Lost profiles or settings are a failure of the run, each already told.
                if (exitCode == 0 && CDisk::GetWriteFailureCount() > 0) {
                    g_pLog->Error("%d file(s) of this run could not be written to the user folder \"%s\".",
                                  CDisk::GetWriteFailureCount(), CDisk::GetUserFolder().c_str());
                    exitCode = 1;
                }
            }
        }
        // Deleted also when the engine could not be made, so nothing of it is left behind.
        delete g_pGame;
        g_pGame = nullptr;
        // The game is already gone here, so it was deleted while the engine and its systems still
        // existed. An engine whose game failed to start is destroyed here as well, without
        // Shutdown.
        if (g_pOrvel) {
            DestroyOrvel(g_pOrvel);
            g_pOrvel = nullptr;
            ClearEngineSystems();
        }
    }

    ReleaseComponents();
    ShowCursorFully();
    // The window goes after the engine, which was given its handle. A dedicated server creates
    // none.
    if (g_hWnd) {
        DestroyGameWindow(g_hWnd);
        g_hWnd = nullptr;
    }
    return exitCode;
}
