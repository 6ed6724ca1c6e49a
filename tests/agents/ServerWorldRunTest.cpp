// The real program as a headless dedicated server, one bundled level at a time: its world of
// animals runs for a minute and the server stops cleanly on SIGTERM.
#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "tests/support/HuntProcess.h"
#include "tests/support/TempUserFolder.h"

// POSIX leaves it to the program to declare this; the server's environment is built from it below.
extern char** environ;

namespace {
// A file that cannot be opened gives an empty string, so a missing log shows up as a failed search
// in the test.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The descriptions of the bundled levels, read from their level files.
std::vector<std::string> BundledLevelNames() {
    std::vector<std::string> names;
    // With the error code, a missing folder gives an empty loop instead of an exception while the
    // tests are being registered.
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(KM_GAME_DATA_DIR) / "Data" / "Levels";
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::ifstream in(entry.path() / "level.ter");
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("description \"", 0) != 0) continue;
            // The prefix with its opening quote is 13 characters long, so the name starts at index
            // 13. In description "Dry Flats" the closing quote is at 22, and 22 - 13 = 9
            // characters are taken.
            const size_t end = line.find('"', 13);
            if (end != std::string::npos) names.push_back(line.substr(13, end - 13));
            break;
        }
    }
    // Directory order is unspecified; sorting keeps the order of the tests the same from run to
    // run.
    std::sort(names.begin(), names.end());
    return names;
}

// The lines of a text that show an error or the server's low-performance warning.
// A sanitizer build runs many times slower than the game does: there a slow frame says
// nothing about the game's speed, which the world-step benchmark measures.
#ifdef KM_SANITIZED
constexpr bool kPerformanceCounts = false;
#else
constexpr bool kPerformanceCounts = true;
#endif

std::vector<std::string> BadLines(const std::string& text) {
    std::vector<std::string> bad;
    std::istringstream in(text);
    std::string line;
    // "E: " counts only at the start of a line, the other marks anywhere in it. Leaving out the
    // first letter of "rror:" matches both Error: and error:.
    while (std::getline(in, line))
        if (line.rfind("E: ", 0) == 0 || line.find("ERROR") != std::string::npos || line.find("rror:") != std::string::npos ||
            (kPerformanceCounts && line.find("WARNING: Low performance.") != std::string::npos))
            bad.push_back(line);
    return bad;
}

// The defaults describe a server that never started, and are returned unchanged when the spawn
// fails.
struct tagServerRun {
    int exitCode = -1;
    bool exited = false;
    std::string console;
    std::string log;
};

tagServerRun RunDedicatedServer(const std::string& home, const std::string& level, int port, int seconds) {
    tagServerRun run;
    const std::string script = home + "/empty-input.txt";
    std::ofstream(script).close();
    const std::string consoleFile = home + "/console.txt";
    const std::string binary = std::string(KM_BINARY_DIR) + "/kestrelmark";
    // Home, configuration, data, cache and runtime folders all point into the test's own folder,
    // so the run keeps away from the user's files.
    std::vector<std::string> env = {"KESTRELMARK_VIDEO=null", "KESTRELMARK_SCRIPT=" + script, "KESTRELMARK_HOME=" + home,
                                    "KESTRELMARK_GAME=" + std::string(KM_GAME_DATA_DIR),
                                    "KESTRELMARK_PORT=" + std::to_string(port), "HOME=" + home,
                                    "XDG_CONFIG_HOME=" + home + "/config", "XDG_DATA_HOME=" + home + "/data",
                                    "XDG_CACHE_HOME=" + home + "/cache", "XDG_RUNTIME_DIR=" + home};
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        // Inherited values of the names set above are dropped; with a name present twice, it would
        // be open which value the server reads.
        if (v.rfind("KESTRELMARK_", 0) == 0 || v.rfind("HOME=", 0) == 0 || v.rfind("XDG_", 0) == 0) continue;
        env.push_back(v);
    }
    std::vector<std::string> args = {binary, "-gametype:most", "-dedicated", "-nogamespy", "-debug", "-firstmap:" + level};
    // These arrays point into the strings of args and env, so neither vector may change until the
    // spawn is done. Both arrays must end with a null pointer.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, consoleFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Runs after the file is opened as descriptor 1, so errors and normal output share one file
    // position and do not overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    // The server runs its world; it must still be running when it is asked to stop.
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool early = false;
    while (std::chrono::steady_clock::now() < until) {
        // With WNOHANG the call returns 0 while the server runs, and its pid once it has ended.
        // That also reaps it, so an early end must skip the signals below: the pid may already
        // belong to another process.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            early = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (!early) {
        ::kill(pid, SIGTERM);
        // The server has 30 seconds to stop. After that it is killed and waited for without a
        // limit, so no process is left behind and the status shows a death by signal.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        bool done = false;
        while (!done && std::chrono::steady_clock::now() < deadline) {
            done = ::waitpid(pid, &status, WNOHANG) == pid;
            if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!done) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
    }
    // Dying from SIGTERM itself is not an exit: the server has to handle the signal and return. An
    // early end with code 3 gives exited false but keeps exitCode 3 for the report.
    run.exited = !early && WIFEXITED(status);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.console = ReadAll(consoleFile);
    run.log = ReadAll(home + "/kestrelmark.log");
    return run;
}
}  // namespace

class ServerWorldRun : public ::testing::TestWithParam<std::string> {};

TEST_P(ServerWorldRun, RunsTheLevelAMinuteAndStopsCleanlyOnSigterm) {
    const int port = huntprocess::FreePort();
    ASSERT_GT(port, 0);
    CTempUserFolder folder;
    const tagServerRun run = RunDedicatedServer(folder.Path(), GetParam(), port, 60);
    EXPECT_TRUE(run.exited) << "the server ended before it was stopped\n" << run.console;
    EXPECT_EQ(run.exitCode, 0) << run.console;
    // The level's description in the console shows that the server took up the requested map.
    EXPECT_NE(run.console.find(GetParam()), std::string::npos) << run.console;
    EXPECT_NE(run.log.find("Animal"), std::string::npos) << "no animal was loaded";
    // ADD_FAILURE does not end the test, so one run reports every bad line.
    for (const std::string& line : BadLines(run.console)) ADD_FAILURE() << "console: " << line;
    for (const std::string& line : BadLines(run.log)) ADD_FAILURE() << "log: " << line;
}

INSTANTIATE_TEST_SUITE_P(BundledLevels, ServerWorldRun, ::testing::ValuesIn(BundledLevelNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // GoogleTest wants unique test names without spaces or punctuation,
                             // so "Dry Flats" becomes DryFlats. Two descriptions that differ only
                             // in such characters would collide.
                             std::string name;
                             for (char c : info.param)
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });
