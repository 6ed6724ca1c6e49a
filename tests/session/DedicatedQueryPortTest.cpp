// The real program as a dedicated server that publishes itself: its query port answers a server
// browser's "\status\" over loopback, and heartbeats go to the master named in "Server.cfg" (a
// socket of the test's own) and nowhere when none is named.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "tests/support/TempUserFolder.h"

// Spawns the game binary as a child process and judges it only from outside, by its UDP datagrams,
// its log and console files and its exit code. The configuration has to be written before a
// CDedicatedServer is built, because its constructor already starts the process. WaitForQueryPort
// then reads the opened port from the log, Query asks that port, and Pairs turns answers and
// heartbeats into maps. Heartbeats queue unread in the test's master socket until Drain takes
// them, so a test can look at them after other steps.
extern char** environ;

namespace {
// A file that cannot be opened gives an empty text, so the log can be polled before the server has
// created it.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A UDP socket on 127.0.0.1, closed at the end.
class CLoopbackSocket {
public:
    explicit CLoopbackSocket(int port = 0) {
        // Close-on-exec keeps this socket out of the spawned server and client; an inherited copy
        // would hold the port after the test closed its own.
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd);
            // Marks the socket as unusable for Ok and keeps the destructor from closing the same
            // descriptor number a second time.
            fd = -1;
        }
    }
    ~CLoopbackSocket() {
        if (fd >= 0) ::close(fd);
    }
    bool Ok() const { return fd >= 0; }
    int Port() const {
        sockaddr_in a{};
        socklen_t size = sizeof a;
        // The bound port is asked back from the kernel, since a socket made with port 0 learns its
        // number only at bind. A failure gives 0.
        if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) return 0;
        return ntohs(a.sin_port);
    }
    void SendTo(int port, const std::string& text) const {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        ::sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    // The next datagram within the time, empty when none came.
    std::string Receive(int milliseconds) const {
        pollfd p{fd, POLLIN, 0};
        // A timeout (0) and a poll error (negative) both count as no datagram. An empty datagram
        // reads the same way, and one above 2048 bytes is cut to that size.
        if (::poll(&p, 1, milliseconds) <= 0) return "";
        char data[2048];
        const ssize_t n = ::recv(fd, data, sizeof data, 0);
        return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
    }
    // Every datagram that waits now.
    std::vector<std::string> Drain() const {
        std::vector<std::string> all;
        // A zero timeout never waits, so the loop ends as soon as the queue is empty. The
        // datagrams keep the order in which the socket queued them.
        for (std::string d = Receive(0); !d.empty(); d = Receive(0)) all.push_back(d);
        return all;
    }

private:
    int fd = -1;
};

// A port nobody holds now: the kernel's pick, let go again.
int FreePort() {
    CLoopbackSocket probe;
    // The number is read before the probe's destructor closes the socket, so the port is free
    // again when the caller gets it.
    return probe.Port();
}

// "\k1\v1\k2\v2..." as key -> value (an empty value kept).
std::map<std::string, std::string> Pairs(const std::string& text) {
    std::map<std::string, std::string> pairs;
    std::vector<std::string> tokens;
    std::string token;
    // Starts behind the leading backslash; from 0 an empty first token would shift every key into
    // the place of a value.
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            tokens.push_back(token);
            token.clear();
        } else {
            token += text[i];
        }
    }
    // No backslash closes the last token, so it is added here. "\numplayers\0\final\" gives
    // numplayers, 0, final and an empty token, which is how "final" becomes a key with an empty
    // value.
    tokens.push_back(token);
    // A last key without a value is dropped, and a repeated key keeps its later value. An empty
    // text yields one token and so no pairs.
    for (size_t i = 0; i + 1 < tokens.size(); i += 2) pairs[tokens[i]] = tokens[i + 1];
    return pairs;
}

// Owns one child process. A positive pid means a child that has not been reaped; each path that
// reaps it sets -1, so no signal goes to a number the system may have given away again. The folder
// is held by reference and must outlive the server, so the tests declare it first.
class CDedicatedServer {
public:
    CDedicatedServer(const CTempUserFolder& user, int port, const std::vector<std::string>& extra) : folder(user) {
        const std::string home = user.Path();
        std::ofstream(home + "/empty-input.txt").close();
        const std::string binary = std::string(KM_BINARY_DIR) + "/kestrelmark";
        std::vector<std::string> env = {"KESTRELMARK_VIDEO=null", "KESTRELMARK_SCRIPT=" + home + "/empty-input.txt",
                                        "KESTRELMARK_HOME=" + home, "KESTRELMARK_GAME=" + std::string(KM_GAME_DATA_DIR),
                                        "KESTRELMARK_PORT=" + std::to_string(port), "HOME=" + home,
                                        "XDG_CONFIG_HOME=" + home + "/config", "XDG_DATA_HOME=" + home + "/data",
                                        "XDG_CACHE_HOME=" + home + "/cache", "XDG_RUNTIME_DIR=" + home};
        // The rest of the test's environment is passed on, but not the names set above, which
        // would otherwise appear twice. Every other KESTRELMARK_ and XDG_ variable is dropped too,
        // so the caller's own settings do not reach the server.
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("KESTRELMARK_", 0) == 0 || v.rfind("HOME=", 0) == 0 || v.rfind("XDG_", 0) == 0) continue;
            env.push_back(v);
        }
        std::vector<std::string> args = {binary, "-gametype:most", "-dedicated", "-firstmap:Moose River"};
        args.insert(args.end(), extra.begin(), extra.end());
        // These arrays point into the strings of args and env, which must stay unchanged until
        // posix_spawn returns. A null pointer ends each array.
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, (home + "/console.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The actions run in the order they were added: stdout must already be the console file
        // when stderr is made a copy of it.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        // posix_spawn returns an error number on failure and then leaves pid unspecified, so it is
        // set to -1 here.
        if (::posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~CDedicatedServer() {
        // Reached with a live child when a test ended early or Stop ran out of time. SIGKILL
        // cannot be caught, so the blocking wait after it ends and leaves no zombie.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    std::string Log() const { return ReadAll(folder.File("kestrelmark.log")); }
    std::string Console() const { return ReadAll(folder.File("console.txt")); }
    // The query port the log names once the server runs; 0 when it never comes.
    int WaitForQueryPort() const {
        const std::string mark = "Server browsers can query port ";
        for (int i = 0; i < 600 && pid > 0; ++i) {
            const std::string log = Log();
            const size_t at = log.find(mark);
            // Both lines must be in the log, so a port that is named before the server has started
            // does not end the wait. The loop allows 600 rounds of 100 ms, about a minute.
            if (at != std::string::npos && log.find("starting a dedicated server") != std::string::npos)
                return std::atoi(log.c_str() + at + mark.size());
            // A child that ended during startup stops the wait at once instead of using up the
            // minute; this call also reaps it.
            if (::waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return 0;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return 0;
    }
    // SIGTERM, then the exit code (-1 when it did not end by itself within half a minute).
    int Stop() {
        if (pid <= 0) return -1;
        ::kill(pid, SIGTERM);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                // Death by a signal gives -1, so a caller that expects 0 demands a regular exit
                // after SIGTERM.
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // The pid is kept here, so the destructor still kills and reaps the process.
        return -1;
    }

private:
    const CTempUserFolder& folder;
    // Mutable because WaitForQueryPort is const but has to forget a child it reaped.
    mutable pid_t pid = -1;
};

// A headless client (kmhunt) that joins the server and hunts for the given frames.
pid_t StartClient(const CTempUserFolder& user, const std::string& name, int port, int frames) {
    const std::string home = user.Path();
    std::ofstream(home + "/hunt-script.txt").close();
    // This is the client's whole environment; unlike the server's, nothing is copied from the
    // test's own.
    std::vector<std::string> env = {"KESTRELMARK_VIDEO=null", "KESTRELMARK_SCRIPT=" + home + "/hunt-script.txt",
                                    "KESTRELMARK_HOME=" + home, "KESTRELMARK_GAME=" + std::string(KM_GAME_DATA_DIR),
                                    "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                                    "XDG_DATA_HOME=" + home + "/data"};
    std::vector<std::string> args = {std::string(KM_BINARY_DIR) + "/kmhunt", "-player:" + name,
                                     "-join:127.0.0.1:" + std::to_string(port), "-start:2000,2000",
                                     "-frames:" + std::to_string(frames)};
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (home + "/hunt-report.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The caller has to wait for this process itself; -1 means it was not started.
    return pid;
}

// The answer to one query: its datagrams' pairs up to "\final\" (tried a few times).
std::map<std::string, std::string> Query(const CLoopbackSocket& browser, int port, const std::string& query) {
    std::string answer;
    for (int attempt = 0; attempt < 5 && answer.find("\\final\\") == std::string::npos; ++attempt) {
        // Each attempt starts empty, so parts of two answers are never joined.
        answer.clear();
        browser.SendTo(port, query);
        // The first datagram gets a second to arrive, later ones half a second each. Silence ends
        // the attempt, and the query is sent again if "\final\" has not come.
        for (std::string d = browser.Receive(1000); !d.empty(); d = browser.Receive(500)) {
            const size_t id = d.find("\\queryid\\");
            // "\numplayers\0\final\\queryid\1.1" leaves "\numplayers\0\final\". Without the mark,
            // find gives npos and substr keeps the whole datagram.
            answer += d.substr(0, id);   // the datagram's own id is no part of the report
            if (d.find("\\final\\") != std::string::npos) break;
        }
    }
    // A report without its end is thrown away whole, so callers see either a complete answer or an
    // empty map.
    return answer.find("\\final\\") == std::string::npos ? std::map<std::string, std::string>{} : Pairs(answer);
}

void WriteServerCfg(const CTempUserFolder& user, int queryPort, const std::string& master) {
    std::ofstream cfg(user.File("Server.cfg"));
    cfg << "# written by the test\nqueryport = " << queryPort << "\n";
    // The key is a recognisable word that the test later searches for in the status answer, the
    // log and the console.
    if (!master.empty()) cfg << "master = " << master << "\nmasterkey = Zq9Wx\n";
}
}  // namespace

TEST(DedicatedQueryPort, AnswersStatusAndSendsHeartbeatsToTheSetMaster) {
    CTempUserFolder user;
    CLoopbackSocket master, browser;
    ASSERT_TRUE(master.Ok() && browser.Ok());
    const int gamePort = FreePort(), queryPort = FreePort();
    WriteServerCfg(user, queryPort, "127.0.0.1:" + std::to_string(master.Port()));
    CDedicatedServer server(user, gamePort, {"-servername:Ridge Camp"});
    const int opened = server.WaitForQueryPort();
    // The port comes from the log because the server may open another than the configured one:
    // with 50000 configured, 50000 to 50099 are accepted. This check also catches the 0 of a
    // server that never came up.
    ASSERT_GE(opened, queryPort) << server.Console() << server.Log();
    ASSERT_LT(opened, queryPort + 100);

    const auto status = Query(browser, opened, "\\status\\");
    ASSERT_FALSE(status.empty()) << "no answer to \\status\\\n" << server.Log();
    EXPECT_EQ(status.count("final"), 1u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"gamename", "kmrk2003"},          {"hostname", "Ridge Camp"},
        {"hostport", std::to_string(gamePort)}, {"mapname", "Moose River Flats"},
        {"gametype", "Most Points Hunt"},  {"numplayers", "0"},
        {"dedicatedserver", "1"}};
    for (const auto& [key, value] : expected) {
        ASSERT_EQ(status.count(key), 1u) << key;
        EXPECT_EQ(status.at(key), value) << key;
    }
    // The added zero makes an empty value read as 0 instead of letting stoi throw; "8" becomes
    // "08", which is still 8 in base ten.
    EXPECT_GT(std::stoi("0" + status.at("maxplayers")), 0);
    EXPECT_EQ(status.count("player_0"), 0u) << "a dedicated server has no player of its own";
    for (const auto& [key, value] : status) EXPECT_EQ(value.find("Zq9Wx"), std::string::npos) << "the master key in " << key;

    // A player who joined is listed with the player keys.
    CTempUserFolder scoutFolder;
    // The 900 frames have to outlast the wait for the log line and the query after it, since the
    // player must still be connected when the server answers.
    const pid_t scout = StartClient(scoutFolder, "Scout", gamePort, 900);
    ASSERT_GT(scout, 0);
    for (int i = 0; i < 600 && server.Log().find("SERVER: Player \"Scout\" is connected.") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Asked before the client is waited for; once that process has ended, the player would no
    // longer be there to list.
    const auto joined = Query(browser, opened, "\\status\\");
    int scoutStatus = 0;
    ::waitpid(scout, &scoutStatus, 0);
    EXPECT_TRUE(WIFEXITED(scoutStatus) && WEXITSTATUS(scoutStatus) == 0) << ReadAll(scoutFolder.File("kestrelmark.log"));
    ASSERT_FALSE(joined.empty()) << server.Log();
    // Looking at count first turns a missing key into an ordinary failed comparison; at would
    // throw and end the test.
    EXPECT_EQ(joined.count("numplayers") ? joined.at("numplayers") : "", "1");
    EXPECT_EQ(joined.count("player_0") ? joined.at("player_0") : "", "Scout");
    for (const char* key : {"ping_0", "score_0", "kills_0", "skill_0"}) EXPECT_EQ(joined.count(key), 1u) << key;
    EXPECT_EQ(joined.count("player_1"), 0u);

    // The first frame's heartbeat names the query port and the game.
    std::vector<std::string> beats = master.Drain();
    ASSERT_FALSE(beats.empty()) << server.Log();
    // The master socket was bound before the server started and has not been read since, so the
    // front datagram is the first one sent.
    const auto first = Pairs(beats.front());
    EXPECT_EQ(first.count("heartbeat") ? first.at("heartbeat") : "", std::to_string(opened));
    EXPECT_EQ(first.count("gamename") ? first.at("gamename") : "", "kmrk2003");
    EXPECT_EQ(first.count("statechanged"), 1u);

    // Stopping tells the master the server goes away.
    EXPECT_EQ(server.Stop(), 0) << server.Console();
    bool exiting = false;
    // The earlier heartbeats were drained above, so what is found here arrived after that, up to
    // the server's exit.
    for (const std::string& d : master.Drain()) {
        const auto beat = Pairs(d);
        if (beat.count("statechanged") && beat.at("statechanged") == "2") exiting = true;
    }
    EXPECT_TRUE(exiting) << "no exiting notice\n" << server.Log();
    EXPECT_EQ((server.Log() + server.Console()).find("Zq9Wx"), std::string::npos) << "the master key was logged";
}

TEST(DedicatedQueryPort, WithNoMasterSetNothingIsSentUnasked) {
    CTempUserFolder user;
    // Where a master would listen on this host by default (any port when that one is taken).
    CLoopbackSocket standard(27900), browser;
    CLoopbackSocket fallback;
    const CLoopbackSocket& watcher = standard.Ok() ? standard : fallback;
    ASSERT_TRUE(watcher.Ok() && browser.Ok());
    const int gamePort = FreePort(), queryPort = FreePort();
    WriteServerCfg(user, queryPort, "");
    // Append mode keeps the query port line already written. The stream closes at the end of this
    // statement, before the server starts and reads the file.
    std::ofstream(user.File("Server.cfg"), std::ios::app) << "master =\n";
    CDedicatedServer server(user, gamePort, {});
    const int opened = server.WaitForQueryPort();
    ASSERT_GE(opened, queryPort) << server.Console() << server.Log();
    EXPECT_NE(server.Log().find("no master server is set"), std::string::npos);
    // The query port still answers; the watcher hears nothing through the run and its end.
    EXPECT_FALSE(Query(browser, opened, "\\status\\").empty());
    // Gives a running server time to send something unasked before it is stopped.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(server.Stop(), 0) << server.Console();
    // Read only after Stop, so a notice sent on the way out would be caught as well.
    EXPECT_TRUE(watcher.Drain().empty());
}
