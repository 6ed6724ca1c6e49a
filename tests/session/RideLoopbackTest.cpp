// Driving and riding over loopback UDP, end to end through three headless hunt runners: a
// listen host, a client whose hunter drives the ATV and rides the horse, and a second client
// that joins while the first sits in the ATV out on the flats. Every step of the drive waits for
// a cue (the driver's own report, the joiner's report), never for a count of frames, so that a
// slow sanitizer build takes the same road; the driver stands still while he waits, so that the
// time a cue takes to reach him changes nothing. Every wait has a deadline short of the test's
// time-out: a fault fails the run with what was missed, and the programs still running end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "tests/support/HuntProcess.h"

using namespace huntprocess;

namespace {
// One "<who> ride:" line of a kmhunt report.
struct tagRide {
    int occupied = -1;
    float x = 0, y = 0, z = 0, holderX = 0, holderZ = 0, radius = 0, height = 0, speed = 0;
    std::string in;
    bool change = false;   // printed because the hunter got on or off
};

std::vector<tagRide> Rides(const std::string& report, const std::string& who) {
    std::vector<tagRide> out;
    std::istringstream text(report);
    std::string line;
    const std::string sits = (who == "local" ? std::string("") : who + " ") + "sits in: ";
    const std::string ride = who + " ride: ";
    bool changed = false;
    while (std::getline(text, line)) {
        if (line.rfind(sits, 0) == 0) {
            changed = true;
            continue;
        }
        if (line.rfind(ride, 0) != 0) continue;
        tagRide r;
        char in[64] = {0};
        if (std::sscanf(line.c_str() + ride.size(), "occupied %d at %f %f %f holder at %f %f movement %f %f %f in %63s",
                        &r.occupied, &r.x, &r.y, &r.z, &r.holderX, &r.holderZ, &r.radius, &r.height, &r.speed, in) != 10)
            continue;
        r.in = in;
        r.change = changed;
        changed = false;
        out.push_back(r);
    }
    return out;
}

std::vector<tagRide> Changes(const std::vector<tagRide>& rides) {
    std::vector<tagRide> out;
    for (const tagRide& r : rides)
        if (r.change) out.push_back(r);
    return out;
}

// How near a copy's body comes to (x, z) from the k-th change of its rides through the next
// three reports: the owner's getting off (sent on the secure channel) can reach the copy a
// frame or two before his next body state.
float NearestAfterChange(const std::vector<tagRide>& rides, int k, float x, float z) {
    float nearest = 1e9f;
    int seen = -1, after = -1;
    for (const tagRide& r : rides) {
        if (r.change) {
            ++seen;
            if (seen > k) break;
        }
        if (seen != k) continue;
        if (++after > 3) break;
        nearest = std::fmin(nearest, std::hypot(r.x - x, r.z - z));
    }
    return nearest;
}

std::string Names(const std::vector<tagRide>& rides) {
    std::string out;
    for (const tagRide& r : rides) out += (out.empty() ? "" : ",") + r.in;
    return out;
}

float HolderDistance(const tagRide& a, const tagRide& b) { return std::hypot(a.holderX - b.holderX, a.holderZ - b.holderZ); }

bool SameMovement(const tagRide& a, const tagRide& b) {
    return a.radius == b.radius && a.height == b.height && a.speed == b.speed;
}

// The bad-packet lines of a log, but for the one a departure may leave: a state of a hunter who
// has just left can come in after his removal and is dropped as one of an unknown hunter.
std::string BadPackets(const std::string& log) {
    std::istringstream text(log);
    std::string line, out;
    while (std::getline(text, line))
        if (line.find("bad packet received") != std::string::npos && line.find("(#60)") == std::string::npos)
            out += line + "\n";
    return out;
}

// The whole run's time: several times a plain run under the sanitizers on a loaded machine, and
// short of the test's time-out either way (600 s plain, 1200 s under the sanitizers).
#ifdef KM_SANITIZED
constexpr int kBudgetSeconds = 1000;
#else
constexpr int kBudgetSeconds = 240;
#endif

using Clock = std::chrono::steady_clock;

class CPrograms {
public:
    ~CPrograms() {
        for (pid_t pid : running) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    pid_t Keep(pid_t pid) {
        if (pid > 0) running.push_back(pid);
        return pid;
    }
    // Ends of programs that failed (an exit code other than 0, or a signal), as far as seen.
    const std::string& Failed() {
        for (size_t i = 0; i < running.size();) {
            int status = 0;
            if (::waitpid(running[i], &status, WNOHANG) == running[i]) {
                ended[running[i]] = status;
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                    failed += "program " + std::to_string(running[i]) + " ended with status " + std::to_string(status) + "\n";
                running.erase(running.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
        return failed;
    }
    // True once the condition holds; false when the deadline passes or a program fails first.
    template <typename Condition>
    bool WaitUntil(Clock::time_point deadline, Condition holds) {
        while (!holds()) {
            if (Clock::now() > deadline || !Failed().empty()) return false;
            ::usleep(50000);
        }
        return true;
    }
    // Waits for the program until the deadline (or until another one fails); a program still
    // running then is stopped, and its run has exit code -1 and timedOut set.
    tagRun Finish(const CTempUserFolder& user, pid_t pid, Clock::time_point deadline, bool* timedOut) {
        *timedOut = false;
        while (pid > 0 && !ended.count(pid)) {
            const bool otherFailed = !Failed().empty() && !ended.count(pid);
            if (ended.count(pid)) break;
            if (Clock::now() > deadline || otherFailed) {
                *timedOut = true;
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
                for (size_t i = 0; i < running.size(); ++i)
                    if (running[i] == pid) running.erase(running.begin() + static_cast<long>(i));
                break;
            }
            ::usleep(50000);
        }
        tagRun run = huntprocess::Finish(user, -1);
        if (ended.count(pid) && WIFEXITED(ended[pid])) run.exitCode = WEXITSTATUS(ended[pid]);
        return run;
    }

private:
    std::vector<pid_t> running;
    std::map<pid_t, int> ended;   // pid -> wait status
    std::string failed;
};

// The driver and his copies agree on where the holders stand once he has stopped: within half
// a metre.
constexpr float kTolerance = 5.0f;
}  // namespace

// The client's hunter turns to the ATV, waits for its offer, gets on, drives part of the way
// and waits there, seated, while a second client joins; then drives on to about 100 m, gets off,
// turns about, runs back to the horse, waits for its offer, gets on and rides it, and gets off.
// The host's copy of him and the second client's copy sit in what he sits in, report it occupied
// while he is on, stand where he stops, and walk again with his walking record once he is off;
// the second client's copy arrives seated at the ATV's place out on the flats, from the holder
// state of the spawn.
TEST(RideLoopback, DrivingAndRidingReachTheHostAndAClientThatJoinsMidDrive) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(kBudgetSeconds);
    CTempUserFolder host, guest, late;
    const std::string port = std::to_string(FreePort());
    ASSERT_NE(port, "0");
    auto cue = [&](const char* name) { return guest.File(std::string("cue-") + name); };
    const std::string guestReport = ReportPath(guest), hostReport = ReportPath(host), lateReport = ReportPath(late);

    // Past the deadline the cues left are written, so that the scripts run out; the programs are
    // stopped all the same below.
    CCues cues{std::chrono::seconds(kBudgetSeconds)};
    cues.Add(guestReport, "spawned:", 1, cue("spawned"));
    cues.Add(guestReport, "offer: Drive ATV", 1, cue("offer-atv"), "spawned:");
    cues.Add(guestReport, "offer: Stop driving ATV", 2, cue("atv-parked"), "sits in: ATV");
    cues.Add(lateReport, "replica Guest sits in: ATV", 1, cue("late-in"));
    cues.Add(guestReport, "offer: Stop driving ATV", 3, cue("atv-stopped"), "sits in: ATV");
    cues.Add(guestReport, "offer: Drive Horse", 1, cue("offer-horse"), "sits in: none");
    cues.Add(guestReport, "offer: Stop driving Horse", 2, cue("horse-stopped"), "sits in: Horse");
    cues.Add(hostReport, "replica Guest sits in: none", 2, cue("host-seen"));
    cues.Add(lateReport, "replica Guest sits in: none", 2, cue("late-seen"));

    CPrograms programs;
    const pid_t server = programs.Keep(Start(host, {"-player:Host", "-name:Host", "-listen:most", "-level:Moose River Flats",
                                                    "-start:1700,2000", "-frames:200000", "-report:15",
                                                    "-until:" + cue("host-done")},
                                             "", port));
    ASSERT_GT(server, 0);
    auto hostSpawned = [&] { return ReadAll(LogPath(host)).find("Local hunter spawned") != std::string::npos; };
    ASSERT_TRUE(programs.WaitUntil(deadline, hostSpawned))
        << "the host's hunter did not spawn within " << kBudgetSeconds << " s\n" << ReadAll(LogPath(host));
    cues.Run();

    // Keys: 205 turn right, 11 the action key, 17 forward, 42 the walk/run toggle. He stands
    // still at every hold. A turn of 105 frames at the stepped 1/30 s faces him east, where the
    // ATV and the horse stand side by side (the ATV, first of his items, is offered), one of 94
    // frames is half a circle; the run of 643 frames back stops him about 4 m short of the horse.
    const std::string script =
        "10 hold " + cue("spawned") + "\n"
        "20 key 205 down\n125 key 205 up\n"
        "126 hold " + cue("offer-atv") + "\n"
        "130 key 11 down\n132 key 11 up\n"
        "140 key 17 down\n230 key 17 up\n"
        "231 hold " + cue("atv-parked") + "\n232 hold " + cue("late-in") + "\n"
        "240 key 17 down\n370 key 17 up\n"
        "371 hold " + cue("atv-stopped") + "\n"
        "375 key 11 down\n377 key 11 up\n"
        "395 key 205 down\n489 key 205 up\n"
        "495 key 42 down\n497 key 42 up\n"
        "500 key 17 down\n1143 key 17 up\n"
        "1144 hold " + cue("offer-horse") + "\n"
        "1150 key 11 down\n1152 key 11 up\n"
        "1160 key 17 down\n1250 key 17 up\n"
        "1251 hold " + cue("horse-stopped") + "\n"
        "1255 key 11 down\n1257 key 11 up\n"
        "1260 hold " + cue("host-seen") + "\n1261 hold " + cue("late-seen") + "\n"
        "1270 close\n";
    // The driver keeps to at most four times real time: unbounded, a fast machine drives the
    // whole way between two of the host's reports, and its copy could not be seen following.
    const pid_t driver = programs.Keep(Start(guest, {"-player:Guest", "-name:Guest", "-join:127.0.0.1:" + port, "-start:2000,2000",
                                                     "-step:0.0333", "-pace:4", "-frames:200000", "-report:15",
                                                     "-items:ATV,Horse"},
                                             script, ""));
    ASSERT_GT(driver, 0);
    ASSERT_TRUE(programs.WaitUntil(deadline, [&] { return !ReadAll(cue("atv-parked")).empty(); }))
        << "the driver did not park the ATV in time\n" << programs.Failed() << cues.Missed() << ReadAll(guestReport);
    const pid_t joiner = programs.Keep(Start(late, {"-player:Late", "-name:Late", "-join:127.0.0.1:" + port, "-start:2300,1500",
                                                    "-step:0.0333", "-frames:200000", "-report:15", "-until:" + cue("late-seen")},
                                             "", ""));
    ASSERT_GT(joiner, 0);
    bool lateOver = false, guestOver = false, hostOver = false;
    const tagRun second = programs.Finish(late, joiner, deadline, &lateOver);
    const tagRun first = programs.Finish(guest, driver, deadline, &guestOver);
    CCues::Write(cue("host-done"));
    // The host ends at its next frame; a little time past the deadline lets it write its report.
    const tagRun listen = programs.Finish(host, server, std::max(deadline, Clock::now()) + std::chrono::seconds(30), &hostOver);
    cues.Stop();
    ASSERT_EQ(programs.Failed(), "") << "driver:\n" << first.report << first.errors << "\njoiner:\n" << second.report;
    ASSERT_EQ(cues.Missed(), "") << "cues missed within " << kBudgetSeconds << " s\ndriver:\n" << first.report;
    ASSERT_FALSE(lateOver || guestOver || hostOver)
        << "a program was stopped at the deadline or after another failed (joiner " << lateOver << ", driver " << guestOver
        << ", host " << hostOver << ")\n" << programs.Failed() << "driver:\n" << first.report << first.errors;
    ASSERT_EQ(first.exitCode, 0) << first.report << first.log;
    ASSERT_EQ(second.exitCode, 0) << second.report << second.log;
    ASSERT_EQ(listen.exitCode, 0) << listen.report;

    // The driver: on the ATV with its movement record, off about 100 m on, on the horse, off.
    const std::vector<tagRide> own = Rides(first.report, "local");
    const std::vector<tagRide> ownChanges = Changes(own);
    ASSERT_EQ(Names(ownChanges), "ATV,none,Horse,none") << first.report;
    ASSERT_FALSE(own.empty());
    const tagRide walking = own.front();
    ASSERT_EQ(walking.in, "none");
    EXPECT_EQ(ownChanges[0].occupied, 1);
    EXPECT_FALSE(SameMovement(ownChanges[0], walking)) << "the ATV's movement record while driving";
    EXPECT_EQ(ownChanges[1].occupied, 0);
    EXPECT_TRUE(SameMovement(ownChanges[1], walking)) << "walking again after the ATV";
    EXPECT_GT(HolderDistance(ownChanges[0], ownChanges[1]), 800.0f) << "about 100 m on the ATV";
    EXPECT_EQ(ownChanges[2].occupied, 1);
    EXPECT_FALSE(SameMovement(ownChanges[2], walking));
    EXPECT_GT(HolderDistance(ownChanges[2], ownChanges[3]), 100.0f) << "the horse was ridden";
    EXPECT_TRUE(SameMovement(ownChanges[3], walking)) << "walking again after the horse";

    // The copies on the host and on the client that joined on the way. A copy walks with the
    // record it was made with (its owner's own top speed follows his skills): the host's copy
    // shows it before the drive.
    const std::vector<tagRide> hostCopy = Rides(listen.report, "replica Guest");
    ASSERT_FALSE(hostCopy.empty());
    const tagRide copyWalking = hostCopy.front();
    ASSERT_EQ(copyWalking.in, "none") << listen.report;
    EXPECT_EQ(copyWalking.radius, walking.radius);
    EXPECT_EQ(copyWalking.height, walking.height);
    struct tagCopy {
        const char* machine;
        const tagRun* run;
    };
    for (const tagCopy& copy : {tagCopy{"host", &listen}, tagCopy{"joiner", &second}}) {
        SCOPED_TRACE(copy.machine);
        const std::vector<tagRide> rides = Rides(copy.run->report, "replica Guest");
        const std::vector<tagRide> changes = Changes(rides);
        ASSERT_EQ(Names(changes), "ATV,none,Horse,none") << copy.run->report;
        int moving = 0;
        float lastZ = changes[0].holderZ;
        bool on = false;
        for (const tagRide& r : rides) {
            if (r.change) on = r.in != "none";
            if (r.in != "none") {
                EXPECT_EQ(r.occupied, 1) << "seated, the holder reports itself occupied";
                EXPECT_FALSE(SameMovement(r, copyWalking));
                if (std::fabs(r.holderZ - lastZ) > 1.0f) ++moving;
                lastZ = r.holderZ;
            } else if (!on) {
                EXPECT_EQ(r.occupied, 0) << "off, nothing reports itself occupied";
            }
        }
        EXPECT_GT(moving, 4) << "the copy's holders follow the driver on the way";
        EXPECT_LT(HolderDistance(changes[1], ownChanges[1]), kTolerance) << "the ATV where the driver left it";
        EXPECT_LT(HolderDistance(changes[3], ownChanges[3]), kTolerance) << "the horse where the rider left it";
        EXPECT_LT(NearestAfterChange(rides, 1, ownChanges[1].x, ownChanges[1].z), kTolerance)
            << "the copy off the ATV where the driver got off";
        EXPECT_LT(NearestAfterChange(rides, 3, ownChanges[3].x, ownChanges[3].z), kTolerance)
            << "the copy off the horse where the rider got off";
        EXPECT_TRUE(SameMovement(changes[1], copyWalking)) << "the copy walks again after the ATV";
        EXPECT_TRUE(SameMovement(changes[3], copyWalking)) << "and after the horse";
        EXPECT_EQ(BadPackets(copy.run->log), "");
        EXPECT_EQ(copy.run->log.find("refused a vehicle state"), std::string::npos) << copy.run->log;
    }

    // The joiner's copy arrives seated where the ATV stood when it joined: out on the flats,
    // where the driver had parked it, not at its start.
    const std::vector<tagRide> arrival = Rides(second.report, "replica Guest");
    ASSERT_FALSE(arrival.empty());
    EXPECT_TRUE(arrival.front().change);
    EXPECT_EQ(arrival.front().in, "ATV");
    EXPECT_EQ(arrival.front().occupied, 1);
    float nearest = 1e9f;
    for (const tagRide& r : own)
        if (r.in == "ATV") nearest = std::fmin(nearest, HolderDistance(r, arrival.front()));
    EXPECT_LT(nearest, kTolerance) << "the ATV's place from the holder state\n" << first.report;
    EXPECT_GT(HolderDistance(arrival.front(), ownChanges[0]), 100.0f) << "driven away from where it was parked";
    EXPECT_LT(std::hypot(arrival.front().x - arrival.front().holderX, arrival.front().z - arrival.front().holderZ), kTolerance)
        << "seated at the ATV";
    EXPECT_EQ(BadPackets(first.log), "");
}
