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
    // The host runs until the client is done, however slow its frames.
    const std::string hostStop = host.File("stop");
    const pid_t server = StartHunt(host, {"-player:Host", "-listen:most", "-level:Moose River Flats", "-start:2000,2000",
                                          "-frames:200000", "-until:" + hostStop},
                                   "", port);
    ASSERT_GT(server, 0);
    // The client joins once the host's hunter stands in its world.
    for (int i = 0; i < 300 && ReadAll(host.File("kestrelmark.log")).find("Local hunter spawned") == std::string::npos; ++i)
        ::usleep(100000);
    const tagRun client = RunHunt(guest, {"-player:Guest", "-join:127.0.0.1:" + port, "-start:2100,2000", "-frames:600"},
                                  "50 key 17 down\n300 key 17 up\n");
    std::ofstream(hostStop) << "stop\n";
    const tagRun listen = Finish(host, server);
    ASSERT_EQ(client.exitCode, 0) << client.report << client.log;
    ASSERT_EQ(listen.exitCode, 0) << listen.report;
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
    // -debug: the admission lines of turned-away clients are debug lines.
    const pid_t server = StartHunt(serverFolder, {"-gametype:most", "-dedicated", "-nogamespy", "-timelimit:3",
                                                  "-firstmap:Moose River", "-debug"},
                                   "", port, "kestrelmark");
    ASSERT_GT(server, 0);
    for (int i = 0; i < 300 && ReadAll(serverFolder.File("kestrelmark.log")).find("(Moose River Flats) loaded.") == std::string::npos;
         ++i)
        ::usleep(100000);
    const std::string address = "-join:127.0.0.1:" + port;
    // A holds his chat until B's hunter stands in B's world (the server admits B before B has
    // loaded the level, and B shows chat only from then on), and his vote until B heard him.
    const std::string bJoined = a.File("b-joined"), bHeard = a.File("b-heard");
    std::thread cue([&] {
        int i = 0;
        for (; i < 6000 && ReadAll(b.File("kestrelmark.log")).find("Local hunter spawned") == std::string::npos; ++i)
            ::usleep(100000);
        std::ofstream(bJoined) << "B\n";
        for (; i < 9000 && ReadAll(b.File("kestrelmark.log")).find("[MSG] [A] hello there") == std::string::npos; ++i)
            ::usleep(100000);
        std::ofstream(bHeard) << "B\n";
    });
    const pid_t first = StartHunt(a, {"-player:A", address, "-start:2000,2000", "-frames:36000", "-maps:2"},
                                  "490 hold " + bJoined + "\n"
                                  "500 key 20 down\n502 key 20 up\n510 text hello there\n520 text \r \n"
                                  "590 hold " + bHeard + "\n"
                                  "592 key 20 down\n594 key 20 up\n596 text /kick B\n598 text \r \n"
                                  "602 key 20 down\n604 key 20 up\n606 text /yes\n608 text \r \n",
                                  "");
    // B's frames outlast A's vote however slow A's frames run: the kick ends B's run.
    const tagRun second = RunHunt(b, {"-player:B", address, "-start:2100,2000", "-frames:20000"}, "");
    cue.join();
    // Back at once: the ban holds until the map ends.
    const tagRun again = RunHunt(b, {"-player:B", address, "-start:2100,2000", "-frames:300"}, "");
    const tagRun runA = Finish(a, first);
    ::kill(server, SIGTERM);
    const tagRun dedicated = Finish(serverFolder, server);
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
    // Both runs go by cues, however slow their frames: the host waits in the stand until the
    // guest's copy of him is there, the guest stops once the copy holds the scent, the host
    // once the guest is gone.
    const std::string guestIn = host.File("guest-in"), guestStop = guest.File("stop"), hostStop = host.File("stop");
    const std::string script =
        "100 key 29 down\n115 key 29 up\n"   // Ctrl: set the stand up in front
        "700 key 11 down\n705 key 11 up\n"   // 0: climb in
        "800 hold " + guestIn + "\n"
        "1000 key 11 down\n1005 key 11 up\n" // 0: climb down
        "1200 key 3 down\n1205 key 3 up\n"   // 2: the moose call
        "1400 key 29 down\n1410 key 29 up\n"
        "1800 key 4 down\n1805 key 4 up\n"   // 3: the scent
        "2000 key 29 down\n2010 key 29 up\n";
    const pid_t server = StartHunt(host, {"-player:Host", "-listen:most", "-level:Moose River Flats", "-start:2000,2000",
                                          "-frames:200000", "-until:" + hostStop,
                                          "-items:Tripod Stand,Moose Call,Moose Lure Scent,ATV"},
                                   script, port);
    ASSERT_GT(server, 0);
    for (int i = 0; i < 6000 && ReadAll(host.File("hunt-report.txt")).find("sits in: Tripod Stand") == std::string::npos; ++i)
        ::usleep(100000);
    std::thread cue([&] {
        int i = 0;
        for (; i < 6000 && ReadAll(guest.File("hunt-report.txt")).find("replica Hunter sits in: Tripod Stand") == std::string::npos; ++i)
            ::usleep(100000);
        std::ofstream(guestIn) << "in\n";
        for (; i < 12000 && ReadAll(guest.File("hunt-report.txt")).find("replica Hunter takes up: Moose Lure Scent") == std::string::npos;
             ++i)
            ::usleep(100000);
        // The scent's use and the copy's last steps reach the guest before it stops.
        for (int more = 0; more < 50; ++more) ::usleep(100000);
        std::ofstream(guestStop) << "stop\n";
    });
    const tagRun client = RunHunt(guest, {"-player:Guest", "-join:127.0.0.1:" + port, "-start:2100,2000", "-frames:200000",
                                          "-until:" + guestStop},
                                  "");
    cue.join();
    std::ofstream(hostStop) << "stop\n";
    const tagRun listen = Finish(host, server);
    ASSERT_EQ(client.exitCode, 0) << client.report << client.log;
    ASSERT_EQ(listen.exitCode, 0) << listen.report;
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
    // The copy stands where the host stepped down: it follows its owner's body.
    const std::vector<float> owner = Numbers(Value(listen.report, "local at") + " yaw 0");
    const std::vector<float> copy = Numbers(Value(client.report, "replica Hunter at") + " yaw 0");
    EXPECT_LT(std::hypot(copy[0] - owner[0], copy[2] - owner[2]), 1.0f) << client.report << listen.report;
    EXPECT_EQ(client.log.find("bad packet"), std::string::npos) << client.log;
}
