#pragma once
// The headless hunt runner (kmhunt) as a child process of a test: started on its own user
// folder with the null backend and an input script, its report (stdout) and log read back,
// and cue files written when a report or log shows a step, for scripts that hold on them.
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <fstream>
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
};

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A UDP port on 127.0.0.1 that nobody holds now.
inline int FreePort() {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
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

// kmhunt with the arguments, started; the environment names only the test's own folders and
// the port a listen server binds.
inline pid_t Start(const CTempUserFolder& user, const std::vector<std::string>& arguments, const std::string& script,
                   const std::string& port) {
    const std::string scriptPath = user.File("hunt-script.txt");
    std::ofstream(scriptPath) << script;
    std::vector<std::string> env = {"KESTRELMARK_VIDEO=null", "KESTRELMARK_SCRIPT=" + scriptPath,
                                    "KESTRELMARK_HOME=" + user.Path(), "KESTRELMARK_GAME=" + std::string(KM_GAME_DATA_DIR),
                                    "HOME=" + user.Path(), "XDG_CONFIG_HOME=" + user.Path() + "/config",
                                    "XDG_DATA_HOME=" + user.Path() + "/data"};
    if (!port.empty()) env.push_back("KESTRELMARK_PORT=" + port);
    // The sanitizers' settings of the test go on to the child.
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("ASAN_", 0) == 0 || std::string(*e).rfind("UBSAN_", 0) == 0) env.push_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {std::string(KM_BINARY_DIR) + "/kmhunt"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, ReportPath(user).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline tagRun Finish(const CTempUserFolder& user, pid_t pid) {
    tagRun run;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.report = ReadAll(ReportPath(user));
    run.log = ReadAll(LogPath(user));
    return run;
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
