// Running tires the hunter, an attack knocks him out, and walking bodies are pushed apart.
#include <unistd.h>
#include <cstdlib>
#include <string>
#include "data/ControlActions.h"
#include "data/HunterProfile.h"
#include "data/TrophyRecord.h"
#include "game/MathHelpers.h"
#include "net/NetServer.h"
#include "session/GameServer.h"
#include "tests/agents/HunterTestSupport.h"

namespace {
// Binary fractions keep the summed clock exact at the limits.
constexpr float DT = 0.125f;

// Both limits lie between their minimum and maximum by Hardiness: 20 + 0.5 x 20 = 30 s of running
// and 10 + 0.5 x 10 = 15 s of lag. Call it after Spawn, since it writes to the finished hunter.
void SetFatigueProfile(CHunter* h) {
    h->profile->minRunningToTired = 20.0f;
    h->profile->maxRunningToTired = 40.0f;
    h->profile->minTiredLag = 10.0f;
    h->profile->maxTiredLag = 20.0f;
    h->profile->restMultiplier = 0.5f;
    h->profile->walkSpeedFactor = 0.25f;
    h->skills[SKILL_HARDINESS] = 0.5f;   // limit 30 s, lag 15 s
}

int CountLines(const std::vector<CMessageLine>& lines, const std::string& text) {
    int n = 0;
    for (const CMessageLine& l : lines) n += text == l.text ? 1 : 0;
    return n;
}
}  // namespace

// The times follow from the 30 s limit: tired from 27 s, exhausted just after 30 s, and able to
// run again 15 s later.
TEST_F(HuntTest, RunningTiresByHardinessThenForcesAWalk) {
    CHunter* h = Spawn({});
    ASSERT_NE(h, nullptr);
    SetFatigueProfile(h);
    h->running = 1;
    Key(ACTION_MOVE_FORWARD, 1);
    int step = 0;
    // Takes a time counted from the start of the test, not a duration. Since step lives outside
    // the lambda, runTo(27.125f) after runTo(27.0f) makes exactly one step.
    auto runTo = [&](float seconds) {
        while (static_cast<float>(step) * DT < seconds) {
            Think(h, DT);
            ++step;
        }
    };
    runTo(27.0f);
    EXPECT_EQ(h->tired, 0);
    EXPECT_FALSE(h->IsExhausted());
    runTo(27.125f);
    EXPECT_EQ(h->tired, 1);   // from 3 s before the limit
    runTo(30.0f);
    // Exactly 30 s is still allowed; exhaustion needs the limit to be passed, which happens one
    // step later.
    EXPECT_FALSE(h->IsExhausted());
    EXPECT_FLOAT_EQ(h->GetBody()->GetControl(PHYS_SPEED), 1.0f);
    runTo(30.125f);
    EXPECT_TRUE(h->IsExhausted());
    EXPECT_FLOAT_EQ(h->exhaustedTime, 15.0f);
    // The running time is cleared as soon as exhaustion begins, so after the lag the hunter has
    // the full 30 s again.
    EXPECT_FLOAT_EQ(h->runTime, 0.0f);
    EXPECT_FLOAT_EQ(h->GetBody()->GetControl(PHYS_SPEED), 0.25f);   // the run is cancelled
    // Only the speed channel is lowered. The wish to run stays set, and so the run resumes without
    // another key press once the lag is over.
    EXPECT_EQ(h->running, 1);
    runTo(30.25f);
    EXPECT_EQ(h->tired, 1);   // the first second of the walk
    runTo(31.125f);
    EXPECT_EQ(h->tired, 0);
    EXPECT_FLOAT_EQ(h->GetBody()->GetControl(PHYS_SPEED), 0.25f);
    // 30.125 s plus the lag of 15 s.
    runTo(45.125f);
    EXPECT_FALSE(h->IsExhausted());
    runTo(45.5f);
    EXPECT_FLOAT_EQ(h->GetBody()->GetControl(PHYS_SPEED), 1.0f);
    // The hunter is running again, and the count towards the next exhaustion has begun.
    EXPECT_GT(h->runTime, 0.0f);
    Key(ACTION_MOVE_FORWARD, 0);
}

TEST_F(HuntTest, StandingWithTheRunOnAndSittingInAVehicleRest) {
    CHunter* h = Spawn({});
    ASSERT_NE(h, nullptr);
    SetFatigueProfile(h);
    h->running = 1;
    h->runTime = 10.0f;
    for (int i = 0; i < 8; ++i) Think(h, DT);   // no movement key: one second of rest
    // One second at a restMultiplier of 0.5 takes half a second off: 10 becomes 9.5.
    EXPECT_FLOAT_EQ(h->runTime, 9.5f);
    EXPECT_EQ(h->tired, 0);

    CStandInHolder vehicle(h, AddItemProfile(db, "Stand-in vehicle", ITEM_VEHICLE, 1), ITEM_VEHICLE);
    h->SetHolder(&vehicle);
    // The key is down and the run is still on, yet a seated hunter rests: another second takes 9.5
    // to 9.0.
    Key(ACTION_MOVE_FORWARD, 1);
    for (int i = 0; i < 8; ++i) {
        h->AdvanceTime(DT);
        h->UpdateFatigue();   // as the holder's control calls it
    }
    EXPECT_FLOAT_EQ(h->runTime, 9.0f);
    // The vehicle is a local object, so the hunter must not keep a pointer to it after the test
    // body.
    h->SetHolder(nullptr);
    Key(ACTION_MOVE_FORWARD, 0);
}

TEST_F(HuntTest, AnAttackKnocksOutForGoodInSinglePlayer) {
    CHunter* h = Spawn({});
    ASSERT_NE(h, nullptr);
    CAnimal* moose = hunt.SpawnAnimal("Moose", GENDER_MALE, 1.0f, 300.0f, 300.0f);
    ASSERT_NE(moose, nullptr);
    // A trophy, a score and a best index are put in first, so that their loss can be seen.
    h->trophies.push_back(CTrophyRecord{});
    h->score = 40;
    h->bestTrophy = 0;
    h->Hit(moose->GetBody()->GetPosition(), 1.7014117e38f, 3.0f, moose, HIT_AREA_LUNGS);
    EXPECT_EQ(h->IsDead(), 1);
    EXPECT_EQ(h->IsFirstPersonCamera(), 0);
    EXPECT_FLOAT_EQ(h->cameraOffset[0], -30.0f);
    EXPECT_FLOAT_EQ(h->cameraOffset[1], 90.0f);
    EXPECT_FLOAT_EQ(h->cameraOffset[2], 50.0f);
    EXPECT_EQ(h->GetAlignToGround(), 1);
    EXPECT_EQ(h->GetScore(), 0);
    EXPECT_EQ(h->GetBestTrophyIndex(), -1);
    EXPECT_TRUE(h->trophies.empty());
    EXPECT_STREQ(h->message, "You have been knocked out in a MOOSE attack!");
    // A negative timer means there is no countdown, so the knock-out does not end.
    EXPECT_LT(h->knockOutTimer, 0.0f);
    // A second attack changes nothing; time never brings him back.
    h->message[0] = 0;
    h->Hit(nullptr, 3.4028235e38f, 0.0f, nullptr, 12);
    EXPECT_STREQ(h->message, "");
    // A hundred seconds is well beyond the minute after which a multiplayer knock-out ends.
    for (int i = 0; i < 100; ++i) {
        h->AdvanceTime(1.0f);
        h->UpdateAfterPhysics();
    }
    EXPECT_EQ(h->IsDead(), 1);

    // Without an attacker the plain line; a voided hunt keeps its negative score.
    CHunter* other = Spawn({}, 100.0f, 0.0f);
    ASSERT_NE(other, nullptr);
    other->NullifyHunt();
    other->Hit(nullptr, 3.4028235e38f, 0.0f, nullptr, 12);
    EXPECT_STREQ(other->message, "You have been knocked out!");
    // The first hunter's 40 points went to 0, but a negative score is left alone, so a knock-out
    // cannot wipe out the mark of a voided hunt.
    EXPECT_LT(other->GetScore(), 0);
    EXPECT_EQ(other->IsHuntNullified(), 1);
}

TEST_F(HuntTest, AMultiplayerKnockOutIsToldOnceAndEndsAfterAMinute) {
    // Derived from the process id, so that test processes running side by side rarely meet on one
    // port. The result lies between 40000 and 59999: id 12345 gives 40000 + 12352 = 52352.
    const std::string port = std::to_string(40000 + (::getpid() + 7) % 20000);
    ::setenv("KESTRELMARK_PORT", port.c_str(), 1);
    game->SetGameType(GAME_MOST_POINTS);
    game->SetNetMode(NET_LISTEN_HOST);
    db->GetPlayerProfile()->publish = 0;
    ASSERT_EQ(g_pGameServer->Init("Knock-out"), 1);
    ASSERT_NE(g_pGameServer->GetNetServer(), nullptr);
    CHunter* h = Spawn({});
    ASSERT_NE(h, nullptr);
    h->trophies.push_back(CTrophyRecord{});
    h->score = 12;
    const std::string line = "Tester has been knocked out! Will recover in 60s...";
    h->Hit(nullptr, 3.4028235e38f, 0.0f, nullptr, 12);
    EXPECT_EQ(CountLines(g_pGameClient->GetMessageLines(), line), 1);
    EXPECT_FLOAT_EQ(h->knockOutTimer, 60.0f);
    // A hit on a hunter who is already down neither repeats the line nor starts the minute again.
    h->Hit(nullptr, 3.4028235e38f, 0.0f, nullptr, 12);
    EXPECT_EQ(CountLines(g_pGameClient->GetMessageLines(), line), 1);
    EXPECT_FLOAT_EQ(h->knockOutTimer, 60.0f);
    // Leaves one second of the sixty, so he is still down; the 1.5 s step after it passes the end
    // and brings him back.
    for (int i = 0; i < 59; ++i) {
        h->AdvanceTime(1.0f);
        h->UpdateAfterPhysics();
    }
    EXPECT_EQ(h->IsDead(), 1);
    h->AdvanceTime(1.5f);
    h->UpdateAfterPhysics();
    EXPECT_EQ(h->IsDead(), 0);
    EXPECT_EQ(h->IsFirstPersonCamera(), 1);
    EXPECT_EQ(h->GetAlignToGround(), 0);
    // Recovery gives back control and the first-person view, but not the trophies or the points.
    EXPECT_TRUE(h->trophies.empty());
    EXPECT_EQ(h->GetScore(), 0);
    // The server and the game modes outlive this test body's locals, so they are put back by hand
    // for whatever runs next.
    g_pGameServer->Stop();
    ::unsetenv("KESTRELMARK_PORT");
    game->SetGameType(GAME_SINGLE);
    game->SetNetMode(NET_SINGLE);
}

// The push is always 2 units long, however deep the overlap. In the second row the flat distance
// is 6, which is less than 5 + 5; with the height it would be about 10.8 and there would be no
// push.
TEST(HunterPush, OverlappingCirclesPushTwoUnitsApart) {
    const struct {
        float a[3], ra, b[3], rb, x, z;
    } table[] = {
        {{0, 0, 0}, 5, {6, 0, 0}, 5, -2, 0},      // 6 apart, radius 5 each
        {{0, 0, 0}, 5, {0, 9, 6}, 5, 0, -2},      // heights are ignored
        {{3, 0, 3}, 5, {3, 0, 3}, 5, 0, 0},       // the same x and z: no direction, no push
        {{0, 0, 0}, 5, {10, 0, 0}, 5, -2, 0},     // touching still pushes
        {{0, 0, 0}, 5, {10.5f, 0, 0}, 5, 0, 0},   // apart
    };
    for (const auto& t : table) {
        // AddPushAway adds to what the array already holds, so it has to start at zero.
        float push[3] = {0, 0, 0};
        CHunter::AddPushAway(push, t.a, t.ra, t.b, t.rb);
        EXPECT_FLOAT_EQ(push[0], t.x);
        EXPECT_FLOAT_EQ(push[1], 0.0f);
        EXPECT_FLOAT_EQ(push[2], t.z);
    }
}

TEST_F(HuntTest, HuntersAndStandingVehiclesPushAWalkerButNotHisOwnSeat) {
    CHunter* h = Spawn({}, 0.0f, 0.0f);
    CHunter* other = Spawn({}, 0.0f, 0.0f);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(other, nullptr);
    float p[3];
    VectorCopy(p, h->GetBody()->GetPosition());
    // Radii of 5 and 5 reach 10, so the 6 units set below are an overlap whatever size the model
    // has.
    h->GetBody()->GetState()->radius = 5.0f;
    other->GetBody()->GetState()->radius = 5.0f;
    float q[3] = {p[0] + 6.0f, p[1], p[2]};
    other->GetBody()->SetPosition(q);
    h->PushApart();
    EXPECT_FLOAT_EQ(h->GetBody()->GetPushDirection()[0], -2.0f);
    EXPECT_FLOAT_EQ(h->GetBody()->GetPushDirection()[2], 0.0f);

    // A vehicle of the other hunter standing 4 north, radius 0.5 x 10.
    CItemProfile* vp = AddItemProfile(db, "Stand-in ATV", ITEM_VEHICLE, 1);
    vp->reals[ITEM_RADIUS] = 0.5f;
    auto* vehicle = new CStandInHolder(other, vp, ITEM_VEHICLE);
    vehicle->Place(p[0], p[1], p[2] + 4.0f);
    other->items.push_back(vehicle);
    h->PushApart();
    // Still -2 and not -4: PushApart works out the sum anew on each call, and here it joins one
    // push from the hunter and one from the vehicle.
    EXPECT_FLOAT_EQ(h->GetBody()->GetPushDirection()[0], -2.0f);
    // The vehicle's 0.5 x 10 = 5 plus the walker's 5 is more than the 4 between them, so it pushes
    // him south.
    EXPECT_FLOAT_EQ(h->GetBody()->GetPushDirection()[2], -2.0f);
    // Seated in it, it no longer pushes him.
    h->SetHolder(vehicle);
    h->PushApart();
    EXPECT_FLOAT_EQ(h->GetBody()->GetPushDirection()[2], 0.0f);
    h->SetHolder(nullptr);
}
