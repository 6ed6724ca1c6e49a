#pragma once
// The hunt runner (kmhunt) as a child process of a test: started on its own user folder with an
// input script (the null backend unless the test asks for its display), its report (stdout) and
// log read back, and cue files written when a report or log shows a step, for scripts that hold
// on them. Every test that starts the runner starts it here.
#include <fcntl.h>
#include <signal.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "tests/support/TempUserFolder.h"

extern char** environ;

namespace huntprocess {
struct tagRun {
    int exitCode = -1;
    std::string report;   // stdout
    std::string log;      // kestrelmark.log of the user folder
    std::string errors;   // stderr, where the start kept it
};

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A UDP port that nobody holds now on any address: a server binds its port on all of them.
inline int FreePort() {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t size = sizeof(address);
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

inline std::string ReportPath(const CTempUserFolder& user) { return user.File("hunt-report.txt"); }
inline std::string LogPath(const CTempUserFolder& user) { return user.File("kestrelmark.log"); }
inline std::string ErrorsPath(const CTempUserFolder& user) { return user.File("hunt-errors.txt"); }

// How a test starts the runner. The environment names only the test's own folders, plus what
// is set here; the default is the null backend with the sanitizers' settings passed on.
struct tagStart {
    std::string port;                       // KESTRELMARK_PORT, the port a listen server binds
    std::string seed;                       // KESTRELMARK_SEED
    std::string video = "null";             // KESTRELMARK_VIDEO
    std::string program = "kmhunt";         // in the build's binary folder
    bool cacheHome = false;                 // XDG_CACHE_HOME in the user folder
    bool keepErrors = false;                // stderr to hunt-errors.txt rather than the test's own
    std::vector<std::string> environment;   // more "NAME=value" entries
    // Variables of the test's own environment passed on where set; a name that ends in '*'
    // passes on every variable it begins.
    std::vector<std::string> passOn = {"ASAN_*", "UBSAN_*"};
};

inline const std::vector<std::string> SANITIZER_SETTINGS = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};

// Walks held to fixed expectations: seeded draws, a cache folder of the test's own, stderr kept.
inline tagStart Seeded(tagStart how = {}) {
    how.seed = "5";
    how.cacheHome = true;
    how.keepErrors = true;
    how.passOn = SANITIZER_SETTINGS;
    return how;
}

// The sdl backend on the test's display (and its GL settings), with no sound device.
inline tagStart OnDisplay(tagStart how = {}) {
    how.video = "sdl";
    how.environment.push_back("SDL_AUDIODRIVER=dummy");
    how.passOn = {"DISPLAY", "XAUTHORITY", "LIBGL_ALWAYS_SOFTWARE", "GALLIUM_DRIVER"};
    how.passOn.insert(how.passOn.end(), SANITIZER_SETTINGS.begin(), SANITIZER_SETTINGS.end());
    return how;
}

// The program with the arguments, started on the script; -1 when it could not be.
inline pid_t Start(const CTempUserFolder& user, const std::vector<std::string>& arguments, const std::string& script,
                   const tagStart& how = {}) {
    const std::string scriptPath = user.File("hunt-script.txt");
    std::ofstream(scriptPath) << script;
    std::vector<std::string> env = {"KESTRELMARK_VIDEO=" + how.video, "KESTRELMARK_SCRIPT=" + scriptPath,
                                    "KESTRELMARK_HOME=" + user.Path(), "KESTRELMARK_GAME=" + std::string(KM_GAME_DATA_DIR),
                                    "HOME=" + user.Path(), "XDG_CONFIG_HOME=" + user.Path() + "/config",
                                    "XDG_DATA_HOME=" + user.Path() + "/data"};
    if (how.cacheHome) env.push_back("XDG_CACHE_HOME=" + user.Path() + "/cache");
    if (!how.seed.empty()) env.push_back("KESTRELMARK_SEED=" + how.seed);
    if (!how.port.empty()) env.push_back("KESTRELMARK_PORT=" + how.port);
    env.insert(env.end(), how.environment.begin(), how.environment.end());
    for (const std::string& name : how.passOn) {
        if (!name.empty() && name.back() == '*') {
            const std::string prefix = name.substr(0, name.size() - 1);
            for (char** e = environ; *e; ++e)
                if (std::string(*e).rfind(prefix, 0) == 0) env.push_back(*e);
        } else if (const char* value = std::getenv(name.c_str())) {
            env.push_back(name + "=" + value);
        }
    }
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {std::string(KM_BINARY_DIR) + "/" + how.program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, ReportPath(user).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (how.keepErrors)
        posix_spawn_file_actions_addopen(&actions, 2, ErrorsPath(user).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// kmhunt on the null backend, a listen server's on the port.
inline pid_t Start(const CTempUserFolder& user, const std::vector<std::string>& arguments, const std::string& script,
                   const std::string& port) {
    tagStart how;
    how.port = port;
    return Start(user, arguments, script, how);
}

// Waits for the program; its exit code (-1 when it was not started or did not exit), report,
// log and, where kept, stderr.
inline tagRun Finish(const CTempUserFolder& user, pid_t pid) {
    tagRun run;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.report = ReadAll(ReportPath(user));
    run.log = ReadAll(LogPath(user));
    run.errors = ReadAll(ErrorsPath(user));
    return run;
}

inline tagRun RunToEnd(const CTempUserFolder& user, const std::vector<std::string>& arguments, const std::string& script,
                       const tagStart& how = {}) {
    return Finish(user, Start(user, arguments, script, how));
}

// The value of the report's first "key: value" line, "" when it has none.
inline std::string Value(const std::string& report, const std::string& key) {
    const std::string text = "\n" + report, tag = "\n" + key + ": ";
    const size_t at = text.find(tag);
    if (at == std::string::npos) return "";
    const size_t from = at + tag.size(), end = text.find('\n', from);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// How many lines of the text begin with the prefix; with an "after" prefix, only those after
// the first line that begins with it.
inline int CountLines(const std::string& text, const std::string& prefix, const std::string& after = "") {
    std::istringstream in(text);
    std::string line;
    int n = 0;
    bool counting = after.empty();
    while (std::getline(in, line)) {
        if (counting && line.rfind(prefix, 0) == 0) ++n;
        if (!counting && line.rfind(after, 0) == 0) counting = true;
    }
    return n;
}

// The time a test of several programs may take: several times a plain run under the sanitizers
// on a loaded machine, and short of CTest's time-out (600 s plain, 1200 s under the sanitizers),
// so that a hang fails with what was missed rather than running into the time-out.
inline std::chrono::seconds RunBudget() {
#ifdef KM_SANITIZED
    return std::chrono::seconds(1100);
#else
    return std::chrono::seconds(540);
#endif
}

// The programs a test runs side by side. Every wait ends at the deadline or as soon as one of
// them has failed (an exit code other than 0, or a signal), so that a program that died never
// leaves the others waiting for its cues; the programs still running at the end are stopped.
class CRunningPrograms {
public:
    using Clock = std::chrono::steady_clock;
    explicit CRunningPrograms(std::chrono::seconds budget = RunBudget()) : deadline(Clock::now() + budget) {}
    ~CRunningPrograms() {
        for (pid_t pid : running) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    CRunningPrograms(const CRunningPrograms&) = delete;
    CRunningPrograms& operator=(const CRunningPrograms&) = delete;

    pid_t Keep(pid_t pid) {
        if (pid > 0) running.push_back(pid);
        return pid;
    }
    Clock::time_point Deadline() const { return deadline; }
    // The programs that failed so far, a line each ("" while none has).
    const std::string& Failed() {
        for (size_t i = 0; i < running.size();) {
            int status = 0;
            if (::waitpid(running[i], &status, WNOHANG) != running[i]) {
                ++i;
                continue;
            }
            ended[running[i]] = status;
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                failed += "program " + std::to_string(running[i]) + " ended with status " + std::to_string(status) + "\n";
            running.erase(running.begin() + static_cast<long>(i));
        }
        return failed;
    }
    // True once the condition holds; false at the deadline or once a program failed.
    template <typename Condition>
    bool WaitUntil(Condition holds) {
        while (!holds()) {
            if (Clock::now() > deadline || !Failed().empty()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    // Waits for the program (one it keeps) to end by itself, until the deadline (plus the grace) or until another
    // one failed; one still running then is stopped, its exit code is -1 and *stopped is set.
    tagRun Finish(const CTempUserFolder& user, pid_t pid, bool* stopped = nullptr,
                  std::chrono::seconds grace = std::chrono::seconds(0)) {
        if (stopped) *stopped = false;
        while (pid > 0 && !ended.count(pid)) {
            const bool otherFailed = !Failed().empty() && !ended.count(pid);
            if (ended.count(pid)) break;
            if (Clock::now() > deadline + grace || otherFailed) {
                if (stopped) *stopped = true;
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
                for (size_t i = 0; i < running.size(); ++i)
                    if (running[i] == pid) running.erase(running.begin() + static_cast<long>(i));
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        tagRun run = huntprocess::Finish(user, -1);
        if (ended.count(pid) && WIFEXITED(ended[pid])) run.exitCode = WEXITSTATUS(ended[pid]);
        return run;
    }

private:
    Clock::time_point deadline;
    std::vector<pid_t> running;
    std::map<pid_t, int> ended;   // pid -> wait status
    std::string failed;
};

// Cue files written by a watcher thread: each once the file it watches holds a count of lines
// beginning with its prefix (after a line that begins with its "after" prefix, when it has one). Every cue still unwritten at the deadline is written then, so that
// no program holds for ever; Missed() names those.
class CCues {
public:
    struct tagCue {
        std::string watched, prefix;
        int count = 1;
        std::string file, after;
        bool written = false, late = false;
    };
    explicit CCues(std::chrono::seconds limit) : deadline(std::chrono::steady_clock::now() + limit) {}
    explicit CCues(std::chrono::steady_clock::time_point until) : deadline(until) {}
    ~CCues() { Stop(); }
    // Before Run only.
    void Add(const std::string& watched, const std::string& prefix, int count, const std::string& file,
             const std::string& after = "") {
        cues.push_back({watched, prefix, count, file, after});
    }
    void Run() {
        worker = std::thread([this] {
            while (!stop) {
                bool all = true;
                const bool over = std::chrono::steady_clock::now() > deadline;
                for (tagCue& c : cues) {
                    if (c.written) continue;
                    if (over || CountLines(ReadAll(c.watched), c.prefix, c.after) >= c.count) {
                        c.late = over;
                        c.written = true;
                        std::ofstream(c.file) << "cue\n";
                    } else {
                        all = false;
                    }
                }
                if (all) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    // Writes a cue file at once (a step the test itself decides).
    static void Write(const std::string& file) { std::ofstream(file) << "cue\n"; }
    void Stop() {
        stop = true;
        if (worker.joinable()) worker.join();
    }
    std::string Missed() const {
        std::string out;
        for (const tagCue& c : cues)
            if (!c.written || c.late) out += "\"" + c.prefix + "\" x" + std::to_string(c.count) + " in " + c.watched + "\n";
        return out;
    }

private:
    std::vector<tagCue> cues;
    std::chrono::steady_clock::time_point deadline;
    std::atomic<bool> stop{false};
    std::thread worker;
};
}  // namespace huntprocess
