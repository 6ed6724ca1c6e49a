// End to end through the headless hunt runner (kmhunt), a child process with its own user
// folder, the null backend and an input script.
#include <gtest/gtest.h>
#include <unistd.h>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "tests/support/HuntProcess.h"

using namespace huntprocess;

namespace {
// The program with the arguments, started; the environment names only the test's own folders
// (and the port a listen server binds), and passes on none of the test's own.
pid_t StartHunt(const CTempUserFolder& user, const std::vector<std::string>& arguments, const std::string& script,
                const std::string& port, const char* program = "kmhunt", const std::string& seed = "") {
    tagStart how;
    how.port = port;
    how.seed = seed;
    how.program = program;
    how.passOn = {};
    return Start(user, arguments, script, how);
}

tagRun RunHunt(const CTempUserFolder& user, const std::vector<std::string>& arguments, const std::string& script,
               const std::string& port = "", const std::string& seed = "") {
    return Finish(user, StartHunt(user, arguments, script, port, "kmhunt", seed));
}

std::vector<float> Numbers(const std::string& text) {
    std::vector<float> out(4, 0.0f);
    std::sscanf(text.c_str(), "%f %f %f yaw %f", &out[0], &out[1], &out[2], &out[3]);
    return out;
}
// The guest runs to its end, then the host is told to stop; it ends at its next frame, and a
// little time past the deadline lets it write its report. Both must have ended well.
void FinishGuestThenHost(CRunningPrograms& programs, CCues& cues, const CTempUserFolder& guest, pid_t joiner,
                         const CTempUserFolder& host, pid_t server, const std::string& hostStop, tagRun* client,
                         tagRun* listen) {
    bool guestOver = false, hostOver = false;
    *client = programs.Finish(guest, joiner, &guestOver);
    CCues::Write(hostStop);
    *listen = programs.Finish(host, server, &hostOver, std::chrono::seconds(20));
    cues.Stop();
    ASSERT_EQ(programs.Failed(), "") << "guest:\n" << client->report << "\nhost:\n" << listen->report;
    ASSERT_EQ(cues.Missed(), "") << "guest:\n" << client->report << "\nhost:\n" << listen->report;
    ASSERT_FALSE(guestOver || hostOver) << "stopped at the deadline (guest " << guestOver << ", host " << hostOver << ")";
    ASSERT_EQ(client->exitCode, 0) << client->report << client->log;
    ASSERT_EQ(listen->exitCode, 0) << listen->report;
}
}  // namespace

// A single-player hunt on "Moose River Flats": the level with its animals, the hunter at a
// free start place, a scripted walk and turn, Esc then Y through the fade-out, and the saved
// player file one hunt richer. The population is seeded: some draws put a predator on his
// path that knocks him out mid-walk.
TEST(HuntRunner, SinglePlayerHuntStartsWalksAndEnds) {
    CTempUserFolder user;
    const std::string script =
        "5 key 17 down\n"      // W: walk forward
        "95 key 17 up\n"
        "100 key 205 down\n"   // Right: turn
        "130 key 205 up\n"
        "150 key 1 down\n"     // Esc: the quit box
        "152 key 1 up\n"
        "170 key 21 down\n"    // Y: quit
        "172 key 21 up\n";
    const std::vector<std::string> args = {"-player:Tester", "-level:Moose River Flats", "-start:2000,2000",
                                           "-step:0.0333", "-frames:600"};
    const tagRun run = RunHunt(user, args, script, "", "5");
    ASSERT_EQ(run.exitCode, 0) << run.report << run.log;
    EXPECT_EQ(Value(run.report, "level"), "Moose River Flats");
    EXPECT_GT(std::stoi("0" + Value(run.report, "animals")), 0);
    EXPECT_NE(run.log.find(">>> Level \"Data\\Levels\\MooseRiver\\level.ter\" (Moose River Flats) loaded."), std::string::npos);
    EXPECT_NE(run.log.find("*** Local hunter spawned at (2000.0, 2000.0)"), std::string::npos);
    const std::vector<float> start = Numbers(Value(run.report, "spawned"));
    const std::vector<float> end = Numbers(Value(run.report, "last"));
    EXPECT_FLOAT_EQ(start[3], 300.0f);   // the level's "Start_pos" yaw
    EXPECT_GT(std::hypot(end[0] - start[0], end[2] - start[2]), 30.0f) << "the hunter did not walk";
    EXPECT_NE(end[3], start[3]) << "the hunter did not turn";
    EXPECT_EQ(Value(run.report, "hunt ended"), "yes");
    EXPECT_EQ(Value(run.report, "hunts before"), "0");
    EXPECT_EQ(Value(run.report, "hunts after"), "1");

    // The next run reads the saved file.
    const tagRun again = RunHunt(user, {"-player:Tester", "-frames:1", "-step:0.0333"}, "");
    EXPECT_EQ(Value(again.report, "hunts before"), "1") << again.report;
}

// A listen server and a client that joins it over loopback: both hunters are in both worlds
// and both players on the host's scoreboard.
TEST(HuntRunner, AListenServerAndAJoiningClient) {
    CTempUserFolder host, guest;
    const std::string port = std::to_string(FreePort());
    ASSERT_NE(port, "0");
    CRunningPrograms programs;
    // The host runs until the client is done, the client (a walk, then at least a few hundred
    // frames of the host's fish and ducks) until each has the other's hunter, however slow
    // their frames.
    const std::string hostStop = host.File("stop");
    const std::string spawned = guest.File("cue-spawned"), hostSeen = guest.File("cue-host"), guestSeen = guest.File("cue-guest");
    CCues cues{programs.Deadline()};
    cues.Add(ReportPath(guest), "spawned:", 1, spawned);
    cues.Add(ReportPath(guest), "replica Hunter takes up:", 1, hostSeen);
    cues.Add(ReportPath(host), "replica Hunter takes up:", 1, guestSeen);
    const pid_t server = programs.Keep(StartHunt(host, {"-player:Host", "-listen:most", "-level:Moose River Flats",
                                                        "-start:2000,2000", "-frames:200000", "-until:" + hostStop},
                                                 "", port, "kmhunt", "5"));
    ASSERT_GT(server, 0);
    // The client joins once the host's hunter stands in its world.
    ASSERT_TRUE(programs.WaitUntil([&] { return ReadAll(LogPath(host)).find("Local hunter spawned") != std::string::npos; }))
        << "the host's hunter did not spawn\n" << programs.Failed() << ReadAll(LogPath(host));
    cues.Run();
    const pid_t joiner = programs.Keep(StartHunt(guest, {"-player:Guest", "-join:127.0.0.1:" + port, "-start:2100,2000",
                                                         "-frames:200000"},
                                                 "50 key 17 down\n300 key 17 up\n"
                                                 "600 hold " + spawned + "\n600 hold " + hostSeen + "\n600 hold " +
                                                     guestSeen + "\n601 close\n",
                                                 "", "kmhunt", "5"));
    ASSERT_GT(joiner, 0);
    tagRun client, listen;
    ASSERT_NO_FATAL_FAILURE(FinishGuestThenHost(programs, cues, guest, joiner, host, server, hostStop, &client, &listen));
    EXPECT_NE(listen.log.find("SERVER: Player \"Guest\" is connected."), std::string::npos);
    EXPECT_EQ(Value(client.report, "level"), "Moose River Flats");
    EXPECT_GT(std::stoi("0" + Value(client.report, "animals")), 0);
    EXPECT_EQ(Value(client.report, "most hunters"), "2");
    EXPECT_EQ(Value(listen.report, "most hunters"), "2");
    EXPECT_EQ(Value(listen.report, "most score records"), "2");
    // The host's fish and ducks send states with no action: good packets for the copies.
    EXPECT_EQ(client.log.find("bad packet"), std::string::npos) << client.log;
}

// A dedicated server from the command line and two headless clients: both are admitted, both
// hunters are in both worlds, and A's chat line reaches B as "[A] ...". A's "/kick B" and
// "/yes" kick B, whose reconnect is turned away while the map lasts. The three-minute limit ends
// the match with A's lines in the end-of-match block, and A's client, restarted through the
// summary and the loading screen, is welcomed on the next map over the same connection.
TEST(HuntRunner, ADedicatedServerWithTwoClients) {
    CTempUserFolder serverFolder, a, b;
    const std::string port = std::to_string(FreePort());
    ASSERT_NE(port, "0");
    CRunningPrograms programs;
    // -debug: the admission lines of turned-away clients are debug lines.
    const pid_t server = programs.Keep(StartHunt(serverFolder, {"-gametype:most", "-dedicated", "-nogamespy", "-timelimit:3",
                                                                "-firstmap:Moose River", "-debug"},
                                                 "", port, "kestrelmark"));
    ASSERT_GT(server, 0);
    ASSERT_TRUE(programs.WaitUntil(
        [&] { return ReadAll(LogPath(serverFolder)).find("(Moose River Flats) loaded.") != std::string::npos; }))
        << "the server did not load its level\n" << programs.Failed() << ReadAll(LogPath(serverFolder));
    const std::string address = "-join:127.0.0.1:" + port;
    // A holds his chat until B's hunter stands in B's world (the server admits B before B has
    // loaded the level, and B shows chat only from then on), and his vote until B heard him.
    const std::string bJoined = a.File("b-joined"), bHeard = a.File("b-heard");
    CCues cues{programs.Deadline()};
    cues.Add(LogPath(b), "N: *** Local hunter spawned", 1, bJoined);
    cues.Add(LogPath(b), "N: [MSG] [A] hello there", 1, bHeard);
    cues.Run();
    // Both runs end by what happens to them, however slow their frames: A once he has started on
    // the second map, B by the kick.
    const pid_t first = programs.Keep(StartHunt(a, {"-player:A", address, "-start:2000,2000", "-frames:200000", "-maps:2"},
                                                "490 hold " + bJoined + "\n"
                                                "500 key 20 down\n502 key 20 up\n510 text hello there\n520 text \r \n"
                                                "590 hold " + bHeard + "\n"
                                                "592 key 20 down\n594 key 20 up\n596 text /kick B\n598 text \r \n"
                                                "602 key 20 down\n604 key 20 up\n606 text /yes\n608 text \r \n",
                                                ""));
    ASSERT_GT(first, 0);
    const tagRun second = programs.Finish(b, programs.Keep(StartHunt(b, {"-player:B", address, "-start:2100,2000",
                                                                         "-frames:200000"},
                                                                     "", "")));
    cues.Stop();
    // Back at once: the ban holds until the map ends. Turned away, the run ends before its
    // first frame; let in, it stops once its hunter stands in the world.
    const std::string bSpawned = b.File("spawned-again");
    const pid_t retry = StartHunt(b, {"-player:B", address, "-start:2100,2000", "-frames:200000", "-until:" + bSpawned}, "", "");
    ASSERT_GT(retry, 0);
    CCues spawnedAgain{programs.Deadline()};
    spawnedAgain.Add(ReportPath(b), "spawned:", 1, bSpawned);
    spawnedAgain.Run();
    // The retry is meant to fail: it is waited for apart from the programs that must not.
    tagRun again;
    {
        int status = 0;
        while (::waitpid(retry, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < programs.Deadline())
            ::usleep(50000);
        if (::waitpid(retry, &status, WNOHANG) == 0) {
            ::kill(retry, SIGKILL);
            ::waitpid(retry, &status, 0);
        }
        again = Finish(b, -1);
        if (WIFEXITED(status)) again.exitCode = WEXITSTATUS(status);
    }
    spawnedAgain.Stop();
    bool aOver = false;
    const tagRun runA = programs.Finish(a, first, &aOver);
    ::kill(server, SIGTERM);
    const tagRun dedicated = programs.Finish(serverFolder, server, nullptr, std::chrono::seconds(20));
    ASSERT_EQ(cues.Missed(), "") << runA.report << second.report;
    ASSERT_FALSE(aOver) << "A was stopped at the deadline or after another failed\n" << programs.Failed() << runA.report;
    ASSERT_EQ(runA.exitCode, 0) << runA.report << runA.log;
    ASSERT_EQ(second.exitCode, 0) << second.report << second.log;
    EXPECT_EQ(dedicated.exitCode, 0);
    EXPECT_NE(dedicated.log.find("SERVER: Player \"A\" is connected."), std::string::npos);
    EXPECT_NE(dedicated.log.find("SERVER: Player \"B\" is connected."), std::string::npos);
    EXPECT_EQ(Value(runA.report, "most hunters"), "2");
    EXPECT_EQ(Value(second.report, "most hunters"), "2");
    EXPECT_NE(second.log.find("[MSG] [A] hello there"), std::string::npos) << second.log;
    // A's "/kick B" and "/yes" decide the vote: B is kicked and leaves the hunt.
    EXPECT_NE(dedicated.log.find("Voting result: YES."), std::string::npos) << dedicated.log << runA.log;
    EXPECT_NE(dedicated.log.find("Player \"B\" was kicked from server."), std::string::npos);
    EXPECT_EQ(Value(second.report, "hunt ended"), "yes");
    EXPECT_NE(again.exitCode, 0) << again.report;
    EXPECT_EQ(Value(again.report, "spawned"), "");
    EXPECT_NE(dedicated.log.find("SERVER: Banned client disconnected by server (B)."), std::string::npos) << dedicated.log;

    // The limit ends the match: the block names A, and A starts again on the next map.
    const size_t block = dedicated.log.find(" E N D   O F   M A T C H   -   S E R V E R   L O G");
    ASSERT_NE(block, std::string::npos) << dedicated.log;
    EXPECT_NE(dedicated.log.find("Player \"A\":", block), std::string::npos) << dedicated.log.substr(block);
    EXPECT_EQ(Value(runA.report, "restarted"), "1") << runA.report;
    EXPECT_EQ(Value(runA.report, "map 2"), "Moose River Flats") << runA.report;
    EXPECT_NE(Value(runA.report, "spawned on map 2"), "") << runA.report;
    EXPECT_EQ(Value(runA.report, "maps"), "2");
    // One admission for A: the restart kept the connection.
    const size_t admitted = dedicated.log.find("SERVER: Player \"A\" is connected.");
    EXPECT_EQ(dedicated.log.find("SERVER: Player \"A\" is connected.", admitted + 1), std::string::npos);
    // States still on their way when the map ended reach A before he is ready again: the
    // client drops them as early (its bad-packet lines 46, 57, 66 and 67); anything else is a fault.
    std::istringstream lines(runA.log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("bad packet") == std::string::npos) continue;
        const bool early = line.find("(#46)") != std::string::npos || line.find("(#57)") != std::string::npos ||
                           line.find("(#66)") != std::string::npos || line.find("(#67)") != std::string::npos ||
                           line.find("packet(s) received (non-secure)") != std::string::npos;
        EXPECT_TRUE(early) << line;
    }
}

// A listen host sets up a tripod stand and sits in it before a client joins; the client's copy
// of the host arrives with the stand where it stands, the host in it and the ATV where it is
// parked (their states). After the join the host leaves the stand and takes up and uses the
// moose call and the scent: the copy follows (relayed action, selections and uses), and no
// packet on the client is bad.
TEST(HuntRunner, AHostsStandVehicleAndLuresReachTheJoiningClient) {
    CTempUserFolder host, guest;
    const std::string port = std::to_string(FreePort());
    ASSERT_NE(port, "0");
    CRunningPrograms programs;
    // Every step of the host waits for a cue, however slow the frames: his own report (the item
    // in hand ready for use, the offer, his seat, his use) or the guest's (the copy in the
    // stand). The guest stops once the scent's use and its selection reached it (they travel
    // apart, the use on the secure pipe and the selection on the non-secure one, so either may
    // come first), the host once the guest is gone.
    const std::string hostReport = ReportPath(host), guestReport = ReportPath(guest);
    auto cue = [&](const char* name) { return host.File(std::string("cue-") + name); };
    const std::string hostStop = host.File("stop");
    CCues cues{programs.Deadline()};
    cues.Add(hostReport, "local can use: Tripod Stand", 1, cue("stand"));
    cues.Add(hostReport, "offer: Enter Tripod Stand", 1, cue("offer"));
    cues.Add(guestReport, "replica Hunter sits in: Tripod Stand", 1, cue("guest-in"));
    cues.Add(hostReport, "sits in: none", 1, cue("down"), "sits in: Tripod Stand");
    cues.Add(hostReport, "local can use: Moose Call", 1, cue("call"));
    cues.Add(hostReport, "local uses: Moose Call", 1, cue("called"));
    cues.Add(hostReport, "local can use: Moose Lure Scent", 1, cue("scent"));
    cues.Add(guestReport, "replica Hunter uses: Moose Lure Scent", 1, cue("scent-used"));
    cues.Add(guestReport, "replica Hunter takes up: Moose Lure Scent", 1, cue("scent-taken"));
    cues.Run();
    const std::string script =
        "1 hold " + cue("stand") + "\n"
        "2 key 29 down\n7 key 29 up\n"      // Ctrl: set the stand up in front
        "8 hold " + cue("offer") + "\n"
        "9 key 11 down\n14 key 11 up\n"     // 0: climb in
        "15 hold " + cue("guest-in") + "\n"
        "16 key 11 down\n21 key 11 up\n"    // 0: climb down
        "22 hold " + cue("down") + "\n"
        "23 key 3 down\n28 key 3 up\n"      // 2: the moose call
        "29 hold " + cue("call") + "\n"
        "30 key 29 down\n35 key 29 up\n"    // Ctrl: call
        "36 hold " + cue("called") + "\n"
        "37 key 4 down\n42 key 4 up\n"      // 3: the scent
        "43 hold " + cue("scent") + "\n"
        "44 key 29 down\n49 key 29 up\n";   // Ctrl: put it on
    const pid_t server = programs.Keep(StartHunt(host, {"-player:Host", "-listen:most", "-level:Moose River Flats",
                                                        "-start:2000,2000", "-frames:200000", "-until:" + hostStop,
                                                        "-items:Tripod Stand,Moose Call,Moose Lure Scent,ATV"},
                                                 script, port, "kmhunt", "5"));
    ASSERT_GT(server, 0);
    ASSERT_TRUE(programs.WaitUntil([&] { return CountLines(ReadAll(hostReport), "sits in: Tripod Stand") > 0; }))
        << "the host did not sit in his stand\n" << programs.Failed() << cues.Missed() << ReadAll(hostReport);
    const pid_t joiner = programs.Keep(StartHunt(guest, {"-player:Guest", "-join:127.0.0.1:" + port, "-start:2100,2000",
                                                         "-frames:200000"},
                                                 "1 hold " + cue("scent-used") + "\n1 hold " + cue("scent-taken") + "\n2 close\n",
                                                 "", "kmhunt", "5"));
    ASSERT_GT(joiner, 0);
    tagRun client, listen;
    ASSERT_NO_FATAL_FAILURE(FinishGuestThenHost(programs, cues, guest, joiner, host, server, hostStop, &client, &listen));
    ASSERT_EQ(Value(listen.report, "sits in"), "Tripod Stand") << listen.report;
    const std::string stand = Value(listen.report, "local Tripod Stand"), atv = Value(listen.report, "local ATV");
    ASSERT_NE(stand, "") << listen.report;
    ASSERT_NE(atv, "") << listen.report;
    // In the stand on arrival, out of it after the relayed climb down.
    EXPECT_EQ(Value(client.report, "replica Hunter sits in"), "Tripod Stand") << client.report;
    EXPECT_NE(client.report.find("replica Hunter sits in: none"), std::string::npos) << client.report;
    EXPECT_EQ(Value(client.report, "replica Hunter Tripod Stand"), stand) << client.report;
    EXPECT_EQ(Value(client.report, "replica Hunter ATV"), atv) << client.report;
    EXPECT_EQ(Value(client.report, "replica Hunter in hand"), "Moose Lure Scent") << client.report;
    // Both lures' uses reached the copy, in the order of the host's.
    const size_t called = client.report.find("replica Hunter uses: Moose Call");
    EXPECT_NE(called, std::string::npos) << client.report;
    EXPECT_NE(client.report.find("replica Hunter uses: Moose Lure Scent", called), std::string::npos) << client.report;
    // The copy stands where the host stepped down: it follows its owner's body.
    const std::vector<float> owner = Numbers(Value(listen.report, "local at") + " yaw 0");
    const std::vector<float> copy = Numbers(Value(client.report, "replica Hunter at") + " yaw 0");
    EXPECT_LT(std::hypot(copy[0] - owner[0], copy[2] - owner[2]), 1.0f) << client.report << listen.report;
    EXPECT_EQ(client.log.find("bad packet"), std::string::npos) << client.log;
}
