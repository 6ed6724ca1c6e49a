#pragma once
#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>
#include <enet/enet.h>
#include "tests/support/ProgramRun.h"
#include "tests/support/TempUserFolder.h"

extern char** environ;

// Runs of the real program binary side by side (a server and its clients over loopback),
// each on its own user folder, started and not waited for.
namespace programinstance {
// A UDP port nobody holds now.
inline int FreePort() {
    enet_initialize();
    ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = 0;
    int port = 0;
    if (enet_socket_bind(socket, &address) == 0 && enet_socket_get_address(socket, &address) == 0) port = address.port;
    enet_socket_destroy(socket);
    return port;
}

// One instance of the program, started and not waited for. Its script can hold for cues:
// files the test writes when something happened (a log line of this program, or the end of
// the other), so that no step waits for a count of frames that a slow machine may not reach.
class CInstance {
public:
    explicit CInstance(int port) {
        scriptPath = user.Path() + "-script.txt";
        std::vector<std::string> env = {"KESTRELMARK_VIDEO=null",
                                        "KESTRELMARK_SCRIPT=" + scriptPath,
                                        "KESTRELMARK_HOME=" + user.Path(),
                                        "KESTRELMARK_GAME=" + std::string(KM_GAME_DATA_DIR),
                                        "KESTRELMARK_FRAME_TIME=0.02",
                                        "KESTRELMARK_SEED=5",
                                        "KESTRELMARK_PORT=" + std::to_string(port),
                                        "KESTRELMARK_SEARCH_HOST=127.0.0.1",
                                        "HOME=" + user.Path(),
                                        "XDG_CONFIG_HOME=" + user.Path() + "/config",
                                        "XDG_DATA_HOME=" + user.Path() + "/data"};
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string key = entry.substr(0, entry.find('='));
            bool ours = false;
            for (const std::string& own : env) ours = ours || own.compare(0, key.size() + 1, key + "=") == 0;
            if (!ours) env.push_back(entry);
        }
        envText = env;
    }
    ~CInstance() {
        stopWatching = true;
        if (watcher.joinable()) watcher.join();
        if (pid > 0 && exitCode < 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::unlink(scriptPath.c_str());
        for (const tagCue& cue : cues) ::unlink(cue.path.c_str());
    }
    // A file for a hold of the script that the test writes itself (Give).
    std::string Signal(const std::string& name) {
        cues.push_back({"", user.Path() + "-" + name});
        return cues.back().path;
    }
    void Give(const std::string& path) const { std::ofstream(path) << "go"; }
    // A file for a hold of the script, written once this program's log holds the text (after
    // the text of the cue before, in the order they were asked for).
    std::string Cue(const std::string& logText) {
        cues.push_back({logText, user.Path() + "-cue" + std::to_string(cues.size())});
        return cues.back().path;
    }
    void Start(const std::string& script, const std::vector<std::string>& arguments = {"-debug"}) {
        std::ofstream(scriptPath) << script;
        const std::string binary = std::string(KM_BINARY_DIR) + "/kestrelmark";
        std::vector<std::string> args = {binary};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : envText) envp.push_back(e.data());
        envp.push_back(nullptr);
        if (::posix_spawn(&pid, binary.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        watcher = std::thread([this] { Watch(); });
    }
    std::string Log() const { return ReadTextFile(user.Path() + "/kestrelmark.log"); }
    // Waits until the log holds the text, the program ended or the time passed.
    bool WaitForLog(const std::string& text, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (Log().find(text) != std::string::npos) return true;
            if (Ended()) return Log().find(text) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    bool Ended() {
        if (exitCode >= 0) return true;
        int status = 0;
        if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            return true;
        }
        return false;
    }
    int Wait(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!Ended() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return exitCode;
    }
    const CTempUserFolder& Folder() const { return user; }
    // Asks the program to stop, as an admin's Ctrl+C does.
    void Stop() {
        if (pid > 0 && exitCode < 0) ::kill(pid, SIGTERM);
    }

private:
    struct tagCue {
        std::string logText, path;
    };
    void Watch() {
        size_t from = 0;
        for (const tagCue& cue : cues) {
            if (cue.logText.empty()) continue;
            for (;;) {
                if (stopWatching) return;
                const size_t at = Log().find(cue.logText, from);
                if (at != std::string::npos) {
                    from = at + cue.logText.size();
                    Give(cue.path);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    }
    CTempUserFolder user;
    std::vector<tagCue> cues;
    std::thread watcher;
    std::atomic<bool> stopWatching{false};
    std::string scriptPath;
    std::vector<std::string> envText;
    pid_t pid = -1;
    int exitCode = -1;
};

// Files written once logs hold texts, one cue after the other in the order they were asked
// for, so that scripts of programs (in this process or not) can hold for what another did.
class CLogCues {
public:
    explicit CLogCues(std::string folder) : folder(std::move(folder)) {}
    ~CLogCues() {
        stop = true;
        if (watcher.joinable()) watcher.join();
        for (const tagCue& cue : cues)
            if (!cue.path.empty()) ::unlink(cue.path.c_str());
    }
    // The file written once the log holds the text (after the texts of the cues before on the
    // same log). Without a name nothing is written: the cue only stands before the next.
    std::string Cue(const std::string& log, const std::string& text, const std::string& name = "") {
        cues.push_back({log, text, name.empty() ? "" : folder + "/" + name});
        return cues.back().path;
    }
    void Start() {
        watcher = std::thread([this] { Watch(); });
    }
    // How many cues were met so far.
    size_t Met() const { return met; }

private:
    struct tagCue {
        std::string log, text, path;
    };
    void Watch() {
        std::vector<std::pair<std::string, size_t>> from;
        for (const tagCue& cue : cues) {
            size_t* at = nullptr;
            for (auto& f : from)
                if (f.first == cue.log) at = &f.second;
            if (!at) {
                from.push_back({cue.log, 0});
                at = &from.back().second;
            }
            for (;;) {
                if (stop) return;
                const size_t found = ReadTextFile(cue.log).find(cue.text, *at);
                if (found != std::string::npos) {
                    *at = found + cue.text.size();
                    if (!cue.path.empty()) std::ofstream(cue.path) << "go";
                    ++met;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    }
    std::string folder;
    std::vector<tagCue> cues;
    std::thread watcher;
    std::atomic<bool> stop{false};
    std::atomic<size_t> met{0};
};

}  // namespace programinstance
