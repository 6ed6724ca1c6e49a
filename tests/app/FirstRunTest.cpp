#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include "engine/Log.h"
#include "engine/Systems.h"
#include "engine/net/EnetServer.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempUserFolder.h"

namespace fs = std::filesystem;

// The first run as a new user meets it: the program started with an environment of our own
// making, no display unless a test gives one, everything written inside the test's folder.
namespace {
struct tagRun {
    int exitCode = -1;
    std::string err;   // standard error
    std::string log;   // kestrelmark.log of the user folder
};

// Counts the lines of text holding part.
int LinesWith(const std::string& text, const std::string& part) {
    int n = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (text.substr(start, end - start).find(part) != std::string::npos) ++n;
        start = end + 1;
    }
    return n;
}

class FirstRun : public ::testing::Test {
protected:
    // The program with only these variables (and PATH), its output kept in the test's folder.
    tagRun Run(const std::vector<std::string>& arguments, std::map<std::string, std::string> env,
               const std::string& userFolder = "") {
        const std::string user = userFolder.empty() ? folder.Path() + "/user" : userFolder;
        env.emplace("HOME", folder.Path());
        env.emplace("XDG_CONFIG_HOME", folder.Path() + "/config");
        env.emplace("XDG_DATA_HOME", folder.Path() + "/data");
        env.emplace("XDG_CACHE_HOME", folder.Path() + "/cache");
        env.emplace("KESTRELMARK_HOME", user);
        env.emplace("KESTRELMARK_GAME", KM_GAME_DATA_DIR);
        env.emplace("SDL_AUDIODRIVER", "dummy");
        env.emplace("PATH", "/usr/bin:/bin");
        std::vector<std::string> strings;
        for (const auto& [name, value] : env)
            if (value != "-") strings.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (auto& s : strings) envp.push_back(s.data());
        envp.push_back(nullptr);
        const std::string binary = std::string(KM_BINARY_DIR) + "/kestrelmark";
        // A run that does not stop by itself is ended after a while: that is a failure too.
        std::vector<std::string> args = {"/usr/bin/timeout", "60", binary};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string errPath = folder.Path() + "/stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        tagRun run;
        pid_t pid = 0;
        if (::posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
            int status = 0;
            if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
        }
        posix_spawn_file_actions_destroy(&actions);
        run.err = ReadTextFile(errPath);
        run.log = ReadTextFile(user + "/kestrelmark.log");
        return run;
    }
    std::string Script(const std::string& text) {
        const std::string path = folder.Path() + "/script.txt";
        std::ofstream(path) << text;
        return path;
    }
    CTempUserFolder folder;
};
}

// Without a display the game says so at once and stops; so does SDL when it can only offer
// a driver that shows nothing. A dedicated server and a scripted run need no display.
TEST_F(FirstRun, NoDisplayStopsAtOnceWithOneLine) {
    struct tagCase { const char* video; const char* expected; };
    const tagCase cases[] = {
        {"-", "No display to open the game's window on (DISPLAY and WAYLAND_DISPLAY are not set)"},
        {"sdl", "Could not start the sdl backend: "},
    };
    for (const tagCase& c : cases) {
        const tagRun run = Run({"-windowed"}, {{"KESTRELMARK_VIDEO", c.video}});
        EXPECT_EQ(run.exitCode, 1) << c.video << "\n" << run.err;
        EXPECT_EQ(LinesWith(run.err, c.expected), 1) << run.err;
        EXPECT_EQ(LinesWith(run.log, c.expected), 1) << run.log;
    }
    const tagRun scripted = Run({"-windowed"}, {{"KESTRELMARK_SCRIPT", Script("20 close\n")}});
    EXPECT_EQ(scripted.exitCode, 0) << scripted.err;
    EXPECT_EQ(LinesWith(scripted.log, "No display"), 0) << scripted.log;
}

TEST_F(FirstRun, AWrongGameFolderIsNamedWithTheVariableToSet) {
    fs::create_directories(folder.File("empty"));
    const std::string cases[] = {"/nonexistent", folder.File("empty")};
    for (const std::string& game : cases) {
        const tagRun run = Run({"-windowed"}, {{"KESTRELMARK_GAME", game}, {"KESTRELMARK_SCRIPT", Script("2000 close\n")}});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        const std::string line = "E: The game folder \"" + game + "\" (from KESTRELMARK_GAME)";
        EXPECT_EQ(LinesWith(run.err, line), 1) << run.err;
        EXPECT_EQ(LinesWith(run.log, line), 1) << run.log;
        EXPECT_EQ(LinesWith(run.log, "set KESTRELMARK_GAME to the folder that holds the game's \"Data\" folder"), 1);
        EXPECT_EQ(LinesWith(run.log, "Engine shut down"), 0) << "stopped before the game starts";
    }
}

// A normal start leaves its main steps in the log at normal level, one line each.
TEST_F(FirstRun, ANormalStartLogsItsStepsWithoutDebug) {
    const tagRun run = Run({"-windowed"}, {{"KESTRELMARK_VIDEO", "null"}, {"KESTRELMARK_SCRIPT", Script("30 close\n")}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const std::string& step : {std::string("N: Game folder \"") + KM_GAME_DATA_DIR + "\", user folder \"",
                                    std::string("N: Engine started: "),
                                    std::string("N: Engine settings \"Orvel.cfg\" written with the defaults."),
                                    std::string("N: Game data loaded; starting the menus.")})
        EXPECT_EQ(LinesWith(run.log, step), 1) << step << "\n" << run.log;
    EXPECT_EQ(LinesWith(run.log, "D: "), 0) << "no debug lines without -debug";
}

// A damaged settings file gives the defaults, and the engine settings are rewritten with
// them: the log says so.
TEST_F(FirstRun, DamagedSettingsAreReplacedWithAWord) {
    const std::string user = folder.File("user");
    fs::create_directories(user + "/Profiles");
    std::ofstream(user + "/Orvel.cfg") << "width = 1024\nheight = 768\n";
    std::ofstream(user + "/Profiles/Cfg.dat") << "xy";
    const tagRun run = Run({"-windowed"}, {{"KESTRELMARK_VIDEO", "null"}, {"KESTRELMARK_SCRIPT", Script("30 close\n")}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(LinesWith(run.log, "Settings file \"Profiles\\Cfg.dat\" not read (the settings file has no version)"), 1) << run.log;
    EXPECT_EQ(LinesWith(run.log, "N: Engine settings \"Orvel.cfg\" rewritten with the defaults."), 1) << run.log;
    EXPECT_EQ(ReadTextFile(user + "/Orvel.cfg").find("width = 1024"), std::string::npos);
}

// A user folder that cannot be made (here: below a plain file, which stops root as well):
// the log and the settings say once why they cannot be written, and the run fails.
TEST_F(FirstRun, AUserFolderThatCannotBeWrittenIsSaidAndFailsTheRun) {
    std::ofstream(folder.File("plain")) << "a file, not a folder";
    const std::string user = folder.File("plain/kestrelmark");
    const tagRun run = Run({"-windowed"}, {{"KESTRELMARK_VIDEO", "null"}, {"KESTRELMARK_SCRIPT", Script("30 close\n")}}, user);
    EXPECT_NE(run.exitCode, 0) << run.err;
    EXPECT_EQ(LinesWith(run.err, "E: The log file \"" + user + "/kestrelmark.log\" cannot be written (Not a directory)."), 1)
        << run.err;
    EXPECT_EQ(LinesWith(run.err, "E: The engine settings \"Orvel.cfg\" cannot be written (the user folder \"" + user +
                                     "\" cannot be made: Not a directory)."), 1) << run.err;
    EXPECT_EQ(LinesWith(run.err, "could not be written to the user folder"), 1) << run.err;
}

// A busy server port is an error that names the port and the system's reason.
TEST(FirstRunNet, ABusyServerPortIsAnErrorWithItsReason) {
    CTempUserFolder folder;
    const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(socket, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = 0;   // a port the system picks, so no other test holds it
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);

    CLog log;
    log.SetOutputMode(LOG_TO_BUFFER);
    CLog* saved = g_pLog;
    g_pLog = &log;
    {
        CEnetServer server;
        EXPECT_EQ(server.Start("Busy", port, 0), 0);
    }
    g_pLog = saved;
    ::close(socket);
    CTextBuffer* text = log.LockText();
    const char* last = text->GetLine(text->GetLineCount() - 1);
    const std::string line = last ? last : "";
    log.UnlockText();
    EXPECT_EQ(line, "E: *NET* Could not open the server port " + std::to_string(port) + " (UDP): Address already in use.");
}
