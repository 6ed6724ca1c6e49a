// The window, sound and picture libraries come with the sdl backend's module only: a headless
// start and a dedicated server never map them, and a missing module is one clear line.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "engine/backend/BackendModule.h"
#include "engine/scene/PictureReader.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempUserFolder.h"

namespace fs = std::filesystem;

namespace {
// The libraries of maps text that belong to the window side, one line each.
std::vector<std::string> WindowLibraries(const std::string& maps) {
    // Matched as substrings of a maps line, so a file name with a version suffix or any folder in
    // front still counts. BACKEND_MODULE_FILE is in the list too, because mapping the module is
    // what would bring the others in.
    static const char* const names[] = {"libSDL2-2.0.so", "libSDL2_image", "libSDL2_mixer", "libGL.so",
                                        "libGLX", "libGLdispatch", BACKEND_MODULE_FILE};
    std::vector<std::string> found;
    std::istringstream lines(maps);
    for (std::string line; std::getline(lines, line);)
        for (const char* name : names)
            if (line.find(name) != std::string::npos) {
                found.push_back(line);
                // Stop at the first match, so a line that contains two of the names is listed
                // once.
                break;
            }
    return found;
}

// Reads until the stream ends instead of asking for a size first, since files under /proc report a
// length of zero. A path that cannot be opened gives an empty string, not an error, so a caller
// that expects to find nothing must first show that it read something.
std::string ReadMaps(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A UDP port nobody holds now on 127.0.0.1: the kernel's pick, let go again.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    int port = 0;
    // The zero-initialised address has port 0, which asks the kernel to choose. getsockname then
    // reads the choice back in network byte order. If any step fails, port keeps its 0.
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}

// Counts lines, not occurrences: a line that holds the part twice adds 1, because the comparison
// yields a bool.
int CountLines(const std::string& text, const std::string& part) {
    int n = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) n += line.find(part) != std::string::npos;
    return n;
}

// A child program with the test's folders, output in the folder; killed at the end.
class CChild {
public:
    // The child gets exactly the environment built here and inherits nothing from the test
    // process, so a DISPLAY set on the developer's machine cannot change which video backend it
    // picks. A test that wants such a variable passes it in extraEnv.
    CChild(const CTempUserFolder& user, const std::string& binary, const std::vector<std::string>& arguments,
           const std::vector<std::string>& extraEnv)
        : errPath(user.File("stderr.txt")) {
        const std::string home = user.Path();
        std::vector<std::string> env = {"KESTRELMARK_HOME=" + home, "KESTRELMARK_GAME=" + std::string(KM_GAME_DATA_DIR),
                                        "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                                        "XDG_DATA_HOME=" + home + "/data", "XDG_CACHE_HOME=" + home + "/cache",
                                        "XDG_RUNTIME_DIR=" + home, "SDL_AUDIODRIVER=dummy", "PATH=/usr/bin:/bin"};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<std::string> args = {binary};
        args.insert(args.end(), arguments.begin(), arguments.end());
        // These hold pointers into the strings of args and env, so neither vector may change
        // between here and the spawn. Both arrays need the closing null pointer.
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        // O_TRUNC matters when one test starts several children with the same folder: each starts
        // with an empty stderr.txt, so counts of its lines belong to that child alone.
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // posix_spawn returns an error number and leaves pid unspecified on failure, so it is set
        // back to -1 to mark that there is no child.
        if (::posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~CChild() {
        // The test for a positive pid is essential: kill with -1 would signal every process the
        // user may signal. After SIGKILL the wait collects the child, so no zombie is left behind.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    pid_t Pid() const { return pid; }
    // The exit code once it ended by itself within the time; -1 otherwise.
    int Wait(int seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (pid > 0 && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            // With WNOHANG the call returns 0 while the child runs and its pid once it has ended,
            // which also collects it. The pid is then forgotten, because the system may give the
            // number to another process and the destructor must not kill that one.
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                // A child ended by a signal has no exit code and answers -1, the same as one that
                // ran out of time.
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // On a timeout the child is still running and pid is kept, so the destructor ends it.
        return -1;
    }
    bool Running() { return pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0; }
    std::string Err() const { return ReadTextFile(errPath); }

private:
    std::string errPath;
    pid_t pid = -1;
};
}  // namespace

TEST(BackendModule, AHeadlessStartToTheLoginPageMapsNoWindowLibrary) {
    CTempUserFolder user;
    const tagProgramRun run = RunStartUpInProcess(user.Path(), "-windowed", "3 close\n");
    ASSERT_EQ(run.exitCode, 0) << run.log;
    // Shows that the start really got as far as the menus. A start that stopped early could map
    // nothing and pass the check below for the wrong reason.
    ASSERT_NE(run.log.find("Game data loaded; starting the menus."), std::string::npos) << run.log;
    // The start ran inside the test process, so its own maps are the ones to read. They cover
    // everything the process has mapped so far, including what earlier tests left loaded.
    EXPECT_EQ(WindowLibraries(ReadMaps("/proc/self/maps")), std::vector<std::string>{});
}

TEST(BackendModule, ADedicatedServerMapsNoWindowLibrary) {
    CTempUserFolder user;
    CChild server(user, std::string(KM_BINARY_DIR) + "/kestrelmark",
                  {"-gametype:most", "-dedicated", "-firstmap:Moose River"}, {"KESTRELMARK_PORT=" + std::to_string(FreePort())});
    ASSERT_GT(server.Pid(), 0);
    bool up = false;
    // At most 600 rounds of 100 ms, about a minute; a server that ends early breaks the loop at
    // once.
    for (int i = 0; i < 600 && !up && server.Running(); ++i) {
        up = ReadTextFile(user.File("kestrelmark.log")).find("starting a dedicated server") != std::string::npos;
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(up) << ReadTextFile(user.File("kestrelmark.log")) << server.Err();
    // Read while the server is still alive, since its /proc folder goes away with the process.
    const std::string maps = ReadMaps("/proc/" + std::to_string(server.Pid()) + "/maps");
    // Guards the next check: an empty text, from a failed read, would also contain no window
    // library.
    ASSERT_NE(maps.find("kestrelmark"), std::string::npos);
    EXPECT_EQ(WindowLibraries(maps), std::vector<std::string>{});
}

// The program without its module beside it: asked for a window, it says which file is
// missing once on stderr and once in the log, and stops with 1.
TEST(BackendModule, AMissingModuleIsOneLineAndAFailedExit) {
    CTempUserFolder user;
    const fs::path alone = fs::path(user.Path()) / "bin" / "kestrelmark";
    fs::create_directories(alone.parent_path());
    // Only the program is copied, so its new folder holds no module for it to find.
    fs::copy_file(std::string(KM_BINARY_DIR) + "/kestrelmark", alone);
    const std::string expected = "The window and sound module ";
    // Two ways to end up asking for a window: the sdl backend named outright, and only a display
    // in the environment. Both must fail alike.
    for (const std::vector<std::string>& env : {std::vector<std::string>{"KESTRELMARK_VIDEO=sdl"},
                                                std::vector<std::string>{"DISPLAY=:97"}}) {
        CChild game(user, alone.string(), {"-windowed"}, env);
        EXPECT_EQ(game.Wait(60), 1) << env[0] << "\n" << game.Err();
        // Both rounds use the same folder and each expects a count of 1, so the log has to start
        // afresh with every run; an appended log would give 2 in the second round.
        const std::string log = ReadTextFile(user.File("kestrelmark.log"));
        EXPECT_EQ(CountLines(game.Err(), expected), 1) << game.Err();
        EXPECT_EQ(CountLines(log, expected), 1) << log;
        EXPECT_EQ(CountLines(log, "libkmsdl.so\" cannot be loaded"), 1) << log;
    }
    // Headless it needs no module at all.
    std::ofstream(user.File("script.txt")) << "3 close\n";
    CChild headless(user, alone.string(), {"-windowed"},
                    {"KESTRELMARK_VIDEO=null", "KESTRELMARK_SCRIPT=" + user.File("script.txt")});
    EXPECT_EQ(headless.Wait(60), 0) << headless.Err();
}

// Plain TGA needs no decoder library; every other kind opens the module, and without it the
// picture is refused with the reason instead of crashing.
TEST(BackendModule, PicturesBeyondPlainTgaNeedTheModule) {
    // A 1x1 uncompressed 24-bit TGA and the same as a run-length TGA.
    const std::vector<unsigned char> plain = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 10, 20, 30};
    const std::vector<unsigned char> rle = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 0x80, 10, 20, 30};
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    std::string error;
    SetBackendModulePath("/nonexistent/libkmsdl.so");
    ASSERT_TRUE(CPictureReader::Read(plain.data(), plain.size(), "tga", &w, &h, rgba, error)) << error;
    // The file's last three bytes, 10, 20, 30, are the pixel in blue, green, red order. The reader
    // turns them round to 30, 20, 10 and adds a full alpha of 255.
    EXPECT_EQ(rgba, (std::vector<unsigned char>{30, 20, 10, 255}));
    // rgba still holds the pixel of the read before, so finding it empty afterwards proves that a
    // refused picture clears the old result.
    EXPECT_FALSE(CPictureReader::Read(rle.data(), rle.size(), "tga", &w, &h, rgba, error));
    EXPECT_NE(error.find("/nonexistent/libkmsdl.so\" cannot be loaded"), std::string::npos) << error;
    EXPECT_TRUE(rgba.empty());
    EXPECT_EQ(WindowLibraries(ReadMaps("/proc/self/maps")), std::vector<std::string>{});

    SetBackendModulePath("");
    // The same bytes that were just refused must now decode to the same pixel as the plain file,
    // so one failed attempt to open the module may not block later ones.
    ASSERT_TRUE(CPictureReader::Read(rle.data(), rle.size(), "tga", &w, &h, rgba, error)) << error;
    EXPECT_EQ(rgba, (std::vector<unsigned char>{30, 20, 10, 255}));
}
