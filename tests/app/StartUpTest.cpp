#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>
#include <unistd.h>
#include "app/WinMain.h"
#include "data/ConfigBlock.h"
#include "game/Globals.h"
#include "tests/support/HeadlessEngine.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempUserFolder.h"

namespace fs = std::filesystem;

namespace {
// Every file below a folder with its size and time, to prove a run wrote nothing there.
std::set<std::string> Snapshot(const std::string& folder) {
    std::set<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string entry = it->path().string();
        if (it->is_regular_file(ec))
            entry += " " + std::to_string(it->file_size(ec)) + " " +
                     std::to_string(it->last_write_time(ec).time_since_epoch().count());
        out.insert(entry);
    }
    return out;
}

// A game folder of our own: the bundled data without the engine configuration.
class CGameFolderCopy {
public:
    CGameFolderCopy() : copy() {
        std::error_code ec;
        fs::copy(KM_GAME_DATA_DIR, copy.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        for (const char* name : {"Orvel.cfg", "orvel.cfg", "Orvel_default.cfg"}) fs::remove(copy.File(name), ec);
    }
    const std::string& Path() const { return copy.Path(); }
private:
    CTempUserFolder copy;   // only its temporary folder is used
};

std::vector<unsigned char> SettingsFile(int32_t masterVolume) {
    std::vector<unsigned char> bytes;
    auto put = [&](int32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i)));
    };
    put(9);
    SetDefaultConfig();
    g_Config.masterVolume = masterVolume;
    for (int i = 0; i < CONFIG_FIELD_COUNT; ++i) put(*ConfigField(&g_Config, i));
    return bytes;
}
}

TEST(CommandLineString, ArgumentsJoinAndValuesWithBlanksAreQuoted) {
    const char* argv[] = {"kestrelmark", "-windowed", "-name:Big Buck", "-gametype:2", "two words"};
    EXPECT_EQ(BuildCommandLine(5, argv), "-windowed -name:\"Big Buck\" -gametype:2 \"two words\"");
    const char* none[] = {"kestrelmark"};
    EXPECT_EQ(BuildCommandLine(1, none), "");
}

// The in-process runs use a game folder without fonts: start-up then stops in CGame::Init,
// after everything these tests look at, and never reaches the splash screen's load.
TEST(StartUp, MissingEngineConfigurationStartsFromDefaults) {
    CTempUserFolder game;
    std::ofstream(game.File("ReadMe.txt")) << "install";
    CTempUserFolder user(game.Path());
    // A settings file the run must not read: without the engine's configuration the
    // player's settings are not trusted either.
    fs::create_directories(user.File("Profiles"));
    const auto settings = SettingsFile(7);
    std::ofstream(user.File("Profiles/Cfg.dat"), std::ios::binary)
        .write(reinterpret_cast<const char*>(settings.data()), settings.size());
    const auto before = Snapshot(game.Path());

    g_Config.masterVolume = 7;
    const tagProgramRun run = RunStartUpInProcess(user.Path(), "-windowed -debug", "3 close\n");

    EXPECT_TRUE(fs::exists(user.File("Orvel.cfg")));
    EXPECT_EQ(g_Config.masterVolume, 100);   // the defaults, not the file's 7
    EXPECT_EQ(fs::file_size(user.File("Profiles/Cfg.dat")), settings.size());
    EXPECT_NE(run.log.find("ENGINE CONFIGURATION: Orvel_default.cfg"), std::string::npos) << run.log;
    EXPECT_EQ(Snapshot(game.Path()), before);
}

TEST(StartUp, SettingsAreReadWhenTheEngineConfigurationExists) {
    CTempUserFolder game;
    CTempUserFolder user(game.Path());
    std::ofstream(user.File("Orvel.cfg")) << "width = 800\nheight = 600\n";
    fs::create_directories(user.File("Profiles"));
    const auto settings = SettingsFile(7);
    std::ofstream(user.File("Profiles/Cfg.dat"), std::ios::binary)
        .write(reinterpret_cast<const char*>(settings.data()), settings.size());
    SetDefaultConfig();
    const tagProgramRun run = RunStartUpInProcess(user.Path(), "-windowed -debug", "3 close\n");
    EXPECT_EQ(g_Config.masterVolume, 7);
    EXPECT_NE(run.log.find("ENGINE CONFIGURATION: Orvel.cfg"), std::string::npos) << run.log;
}

TEST(StartUp, TheCommandLineIsLoggedAndTheServerBrowserKeyWritten) {
    CTempUserFolder game;
    CTempUserFolder user(game.Path());
    const tagProgramRun run = RunStartUpInProcess(user.Path(), "-windowed -debug -name:Tester", "3 close\n");
    EXPECT_NE(run.log.find("COMMAND LINE: -windowed -debug -name:Tester"), std::string::npos) << run.log;
    const std::string key = ReadTextFile(user.File("config/kestrelmark/server-browsers"));
    EXPECT_EQ(key.rfind("km2003=/", 0), 0u) << key;
}

TEST(StartUp, AFailedGameInitEndsWithOneAndNoEngineShutdown) {
    // An empty game folder: no fonts, so the game object cannot be initialised.
    CTempUserFolder emptyGame;
    CTempUserFolder user(emptyGame.Path());
    const tagProgramRun run = RunStartUpInProcess(user.Path(), "-windowed -debug", "100 close\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.log.find("Engine shut down"), std::string::npos) << run.log;
    EXPECT_EQ(g_pGame, nullptr);
    EXPECT_EQ(g_pOrvel, nullptr);
}

TEST(StartUp, TheWindowClosedInTheMenusEndsWithTheEngineShutdownCode) {
    const std::string why = WhyMenusUnreachable();
    ASSERT_TRUE(why.empty()) << "The menus cannot be reached: " << why;
    CTempUserFolder user;
    const tagProgramRun run = RunProgramBinary(user.Path(), {"-windowed", "-debug"}, "100 close\n");
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_NE(run.log.find("COMMAND LINE: -windowed -debug"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("Engine shut down after 100 frames."), std::string::npos) << run.log;
}

TEST(StartUp, WithNoEngineConfigurationAnywhereTheRunLeavesOneInTheUserFolder) {
    const std::string why = WhyMenusUnreachable();
    ASSERT_TRUE(why.empty()) << "The menus cannot be reached: " << why;
    CGameFolderCopy game;
    CTempUserFolder user(game.Path());
    const auto before = Snapshot(game.Path());
    const tagProgramRun run = RunProgramBinary(user.Path(), {"-windowed", "-debug"}, "100 close\n", game.Path());
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_TRUE(fs::exists(user.File("Orvel.cfg")));
    EXPECT_EQ(Snapshot(game.Path()), before);
}

// Start-up runs leave nothing in /tmp; a folder that a killed test program left behind
// (its pid gone) is removed when the next temporary folder is made.
TEST(StartUp, RunsLeaveNoTemporaryFolders) {
    std::string game, user;
    {
        CTempUserFolder gameFolder;
        CTempUserFolder userFolder(gameFolder.Path());
        game = gameFolder.Path();
        user = userFolder.Path();
        RunStartUpInProcess(user, "-windowed -debug", "3 close\n");
        ASSERT_TRUE(fs::exists(user + "/kestrelmark.log"));
    }
    EXPECT_FALSE(fs::exists(game));
    EXPECT_FALSE(fs::exists(user));
    const std::string mine = "kmtest-" + std::to_string(::getpid()) + "-";
    for (const auto& entry : fs::directory_iterator("/tmp"))
        EXPECT_NE(entry.path().filename().string().rfind(mine, 0), 0u) << entry.path();

    // pid_max is at most 2^22: these pids belong to no process; pid 1 always runs.
    const std::string stale = "/tmp/kmtest-4999999-abcdef";
    const std::string running = "/tmp/kmtest-1-abcdef";
    fs::create_directories(stale + "/Profiles");
    std::ofstream(stale + "/Profiles/Someone.pro") << "x";
    fs::create_directories(running);
    { CTempUserFolder later; }
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(running));
    std::error_code ec;
    fs::remove_all(running, ec);
}
