/*
 * Feeds tables of inputs through the helpers behind the multiplayer pages and compares the results
 * without opening a page. The cases follow a network game: a menu click gives a net mode, a form
 * fills the profile and the game, a favorites file gives addresses, a 76-byte status describes a
 * server, and the lobby turns profile and status into rows and texts. Search and lobby cases share
 * one builder for the status bytes. The favorites round trip starts a headless engine, since it
 * works on real files.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "data/PlayerProfile.h"
#include "engine/ServerRecord.h"
#include "game/Game.h"
#include "platform/UrlOpener.h"
#include "tests/support/HeadlessEngine.h"
#include "ui/UserInterface.h"
#include "ui/screens/FavoritesFile.h"
#include "ui/screens/JoinGameScreen.h"
#include "ui/screens/LaunchServerScreen.h"
#include "ui/screens/LobbyScreen.h"
#include "ui/screens/MultiplayerScreen.h"
#include "ui/screens/SearchAnswer.h"

namespace {
// Builds the 76-byte status: version 3 in byte 0, type in 2, flags in 3, players in 4, maximum in
// 8, level name from 12 on. Numbers are cut to their low byte, so 300 players would be stored as
// 44; keep the arguments at 255 or below.
std::vector<unsigned char> Status(int gameType, int flags, unsigned players, unsigned maximum, const char* level) {
    std::vector<unsigned char> s(76, 0);
    s[0] = 3;
    s[2] = static_cast<unsigned char>(gameType);
    s[3] = static_cast<unsigned char>(flags);
    s[4] = static_cast<unsigned char>(players);
    s[8] = static_cast<unsigned char>(maximum);
    // Twelve bytes before the text and 64 of text make exactly 76, so the limit keeps a long name
    // inside the block. The NUL is not copied: a shorter name is ended by the zero filling, and
    // one of 64 characters has no end mark.
    std::memcpy(s.data() + 12, level, std::min<size_t>(std::strlen(level), 64));
    return s;
}
}  // namespace

TEST(MultiplayerMenuTable, ClicksGiveTheNetModeAndTheNextScreen) {
    struct {
        const char* clicked;
        // -1 stands for no net mode or no next screen. The second row is in lower case, so names
        // must match whatever their case.
        int netMode, screen;
    } cases[] = {{"B_JOIN_LOCAL_GAME", NET_LAN_CLIENT, SCREEN_JOIN_GAME},
                 {"b_join_internet_game", NET_INTERNET_CLIENT, SCREEN_JOIN_GAME},
                 {"B_LAUNCH_SERVER", -1, SCREEN_LAUNCH_SERVER},
                 {"B_BACK", -1, SCREEN_MAIN_MENU},
                 {"S_COMMENTS", -1, -1}};
    for (const auto& c : cases) {
        const CMultiplayerScreen::tagRoad road = CMultiplayerScreen::RoadOf(c.clicked);
        EXPECT_EQ(road.netMode, c.netMode) << c.clicked;
        EXPECT_EQ(road.screen, c.screen) << c.clicked;
    }
}

TEST(MultiplayerMenuTable, TheBrowserOpenerGetsTheAddressAsOneArgumentAndAFailureKeepsTheGame) {
    std::vector<std::string> calls;
    int answer = 1;
    SetUrlOpener([&](const char* address) {
        calls.push_back(address);
        return answer;
    });
    const char* page = "http://browser.example/launch?game=km; rm -rf ~";
    EXPECT_EQ(CMultiplayerScreen::OpenGameBrowser(page), 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], page);
    answer = 0;
    EXPECT_EQ(CMultiplayerScreen::OpenGameBrowser(page), 0) << "a failing opener must not quit the game";
    EXPECT_EQ(CMultiplayerScreen::OpenGameBrowser(""), 0) << "no page set: nothing to open";
    EXPECT_EQ(calls.size(), 2u);
    // The lambda holds references to calls and answer, so it is taken out before these locals end.
    SetUrlOpener(nullptr);
}

TEST(LaunchServerTable, ApplyServerSettingsMapsAndClampsTheForm) {
    struct {
        int choice;
        const char *time, *players;
        int dedicated;
        // The form's choice has its own order: 1 is most points and 2 best trophy, while a status
        // block uses 2 for best trophy and 3 for most points. Empty texts give a time of 0 and 1
        // player; 40 players come down to 32, while a time of 999 passes unchanged.
        int gameType, timeLimit, maxPlayers, netMode;
    } cases[] = {
        {0, "20", "4", 0, GAME_FIRST_TROPHY, 20, 4, NET_LISTEN_HOST},
        {1, "", "", 1, GAME_MOST_POINTS, 0, 1, NET_DEDICATED},
        {2, "999", "40", 0, GAME_BEST_TROPHY, 999, 32, NET_LISTEN_HOST},
        {7, "0", "32", 0, GAME_SINGLE, 0, 32, NET_LISTEN_HOST},   // an unknown choice leaves the type
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        CLaunchServerScreen::tagServerForm form;
        form.gameTypeChoice = c.choice;
        form.timeLimit = c.time;
        form.maxPlayers = c.players;
        form.password = "pw";
        form.serverName = "Elk Ridge";
        form.dedicated = c.dedicated;
        form.publish = 0;
        form.noVehicles = 1;
        CPlayerProfile profile;
        CGame game;
        CLaunchServerScreen::ApplyServerSettings(form, &profile, &game);
        EXPECT_EQ(profile.gameType, c.choice);
        EXPECT_EQ(profile.timeLimit, c.timeLimit);
        EXPECT_EQ(profile.maxPlayers, c.maxPlayers);
        EXPECT_STREQ(profile.password, "pw");
        EXPECT_STREQ(profile.serverName, "Elk Ridge");
        EXPECT_EQ(profile.publish, 0);
        EXPECT_EQ(profile.noVehicles, 1);
        EXPECT_EQ(profile.dedicated, c.dedicated);
        EXPECT_EQ(game.GetGameType(), c.gameType);
        EXPECT_EQ(game.GetNetMode(), c.netMode);
    }
}

TEST(LaunchServerTable, ResultTextsNameEveryCode) {
    struct {
        int result;
        const char* text;
    } cases[] = {{1, "Game startup error!"},        {2, "Could not start server!"},
                 {3, "Could not load level!"},      {4, "Could not connect to server!"},
                 {5, "Client disconnected by server!"}, {6, "Wrong password!"},
                 {7, "Canceled by user!"},          {42, "The game could not be started (error 42)."},
                 {-3, "The game could not be started (error -3)."}};
    for (const auto& c : cases) EXPECT_EQ(CLaunchServerScreen::ResultText(c.result), c.text) << c.result;
}

TEST(FavoritesFileTable, ParseKeepsWholeAddressesOnly) {
    const std::string longLine(513, 'a');
    // An address may have 127 characters, which leaves the last byte of a 128-byte field for the
    // NUL, so 128 is the first refused length.
    const std::string longAddress(128, 'b');
    struct {
        const char* name;
        // A string with a length, so that a NUL in the middle survives; the row with one passes
        // its length of 4 for the same reason.
        std::string bytes;
        std::vector<std::string> addresses;
        std::vector<int> refused;
    } cases[] = {
        {"line feeds", "127.0.0.1\n10.0.0.9\n", {"127.0.0.1", "10.0.0.9"}, {}},
        {"CR LF and empty lines", "127.0.0.1\r\n\n10.0.0.9\n", {"127.0.0.1", "10.0.0.9"}, {}},
        {"two carriage returns", "127.0.0.1\r\r\n\r\n", {"127.0.0.1"}, {}},
        {"no last line feed", "a.example:3000", {"a.example:3000"}, {}},
        {"NUL bytes are blanks", std::string("a\0b\n", 4), {"a b"}, {}},
        {"513 characters", longLine + "\nok\n", {"ok"}, {1}},
        {"128 characters", "x\n" + longAddress + "\n", {"x"}, {2}},
        {"127 characters", std::string(127, 'c'), {std::string(127, 'c')}, {}},
        {"empty", "", {}, {}},
    };
    for (const auto& c : cases) {
        std::vector<int> refused;
        EXPECT_EQ(CFavoritesFile::Parse(c.bytes.data(), c.bytes.size(), &refused), c.addresses) << c.name;
        EXPECT_EQ(refused, c.refused) << c.name;
    }
    EXPECT_EQ(CFavoritesFile::Compose({"127.0.0.1", "h:1"}), "127.0.0.1\nh:1\n");
    EXPECT_EQ(CFavoritesFile::Compose({}), "");
}

TEST(FavoritesFileTable, LoadAndSaveGoThroughTheUserFolder) {
    CHeadlessEngine engine;
    ASSERT_TRUE(engine.Ok());
    EXPECT_TRUE(CFavoritesFile::Load().empty()) << "a missing file is an empty list";
    ASSERT_EQ(CFavoritesFile::Save({"127.0.0.1", "10.0.0.9"}), 1);
    EXPECT_EQ(CFavoritesFile::Load(), (std::vector<std::string>{"127.0.0.1", "10.0.0.9"}));
    // Binary mode keeps the platform from turning CR LF into LF, so the comparison sees the bytes
    // as written.
    std::ifstream in(engine.Folder().File("Profiles/Favorites.txt"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "127.0.0.1\n10.0.0.9\n");
    ASSERT_EQ(CFavoritesFile::Save({}), 1);
    EXPECT_TRUE(CFavoritesFile::Load().empty());

    // A file that cannot be replaced is reported, and what stands there is left whole.
    std::filesystem::remove(engine.Folder().File("Profiles/Favorites.txt"));
    // A folder now takes the file's name, and it holds another one because an empty folder could
    // be replaced on some systems.
    std::filesystem::create_directories(engine.Folder().File("Profiles/Favorites.txt/kept"));
    EXPECT_EQ(CFavoritesFile::Save({"127.0.0.1"}), 0);
    EXPECT_TRUE(std::filesystem::is_directory(engine.Folder().File("Profiles/Favorites.txt/kept")));
    EXPECT_NE(engine.Log().find("Could not write \"Profiles\\Favorites.txt\""), std::string::npos) << engine.Log();
}

TEST(SearchAnswerTable, OnlyWholeVersionThreeStatusIsTaken) {
    const std::vector<unsigned char> good = Status(1, 4, 1, 4, "Moose River Flats");
    std::vector<unsigned char> version2 = good;
    version2[0] = 2;
    std::vector<unsigned char> longer = good;
    longer.push_back(0);
    struct {
        const char* name;
        const unsigned char* data;
        unsigned int length;
        // Each refused row breaks one condition and keeps the others, so a failure points at one
        // check: the null row still carries the right length of 76.
        int accepted;
    } cases[] = {{"no data", nullptr, 76, 0},
                 {"version 2", version2.data(), 76, 0},
                 {"75 bytes", good.data(), 75, 0},
                 {"77 bytes", longer.data(), 77, 0},
                 {"a good one", good.data(), 76, 1}};
    for (const auto& c : cases) {
        CSearchAnswer answer;
        EXPECT_EQ(CSearchAnswer::Read("127.0.0.1:23456", "Elk Ridge", c.data, c.length, &answer), c.accepted) << c.name;
    }
}

TEST(SearchAnswerTable, RowsShowNameAddressLevelTypeAndPlayers) {
    struct {
        // The value 4 in the flags brings the password text: 4 and 6 show it, 0 and 2 do not.
        // Types 0 to 3 have names; 7 and 255 get the unknown text.
        int gameType, flags;
        const char* second;
    } cases[] = {
        {0, 0, "   - Moose River Flats - Single Player Hunt - 1/4"},
        {1, 4, "   - Moose River Flats - First Trophy Hunt - 1/4 (PASSWORD REQUIRED)"},
        {2, 2, "   - Moose River Flats - Best Trophy Hunt - 1/4"},
        {3, 6, "   - Moose River Flats - Most Points Hunt - 1/4 (PASSWORD REQUIRED)"},
        {7, 0, "   - Moose River Flats - Unknown Hunt - 1/4"},
        {255, 0, "   - Moose River Flats - Unknown Hunt - 1/4"},
    };
    for (const auto& c : cases) {
        const std::vector<unsigned char> status = Status(c.gameType, c.flags, 1, 4, "Moose River Flats");
        CSearchAnswer answer;
        ASSERT_EQ(CSearchAnswer::Read("127.0.0.1:23456", "Elk Ridge", status.data(), 76, &answer), 1);
        EXPECT_EQ(answer.FirstRow(), "Elk Ridge (127.0.0.1:23456)");
        EXPECT_EQ(answer.SecondRow(), c.second);
    }
}

TEST(SearchAnswerTable, TextsWithoutTheirNulEndAtTheirField) {
    std::vector<unsigned char> status = Status(1, 0, 2, 8, "");
    std::memset(status.data() + 12, 'L', 64);
    CServerRecord record;
    // Filled to the last byte, like the level above. Reading such a field as a C string would run
    // on into what follows, so the text must end at the field's size, 128 here and 64 for the
    // level.
    std::memset(record.address, 'A', sizeof record.address);
    std::memset(record.name, 'N', sizeof record.name);
    record.statusData = status.data();
    record.statusLength = 76;
    CSearchAnswer answer;
    ASSERT_EQ(CSearchAnswer::Read(record, &answer), 1);
    EXPECT_EQ(answer.level, std::string(64, 'L'));
    EXPECT_EQ(answer.address, std::string(128, 'A'));
    EXPECT_EQ(answer.name, std::string(128, 'N'));
    EXPECT_EQ(answer.players, 2u);
    EXPECT_EQ(answer.maxPlayers, 8u);
}

TEST(SearchAnswerTable, OnlyTheInternetVariantCompletesAnAddressWithoutPort) {
    struct {
        const char* address;
        int internet;
        const char* completed;
    } cases[] = {{"10.0.0.9", 1, "10.0.0.9:23456"},
                 {"10.0.0.9:3000", 1, "10.0.0.9:3000"},
                 {"10.0.0.9", 0, "10.0.0.9"},
                 {"127.0.0.1:23456", 0, "127.0.0.1:23456"}};
    for (const auto& c : cases) EXPECT_EQ(CSearchAnswer::CompleteAddress(c.address, c.internet), c.completed);
}

TEST(SearchAnswerTable, AQueryHoldsTheKeyAndAnAddressThatFits) {
    // Two halves of 128 bytes: the key at the start, the address from 128 on. The buffer is not
    // cleared here, so the NULs found below must come from BuildQuery.
    unsigned char query[256];
    ASSERT_EQ(CJoinGameScreen::BuildQuery("10.0.0.9:23456", query), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(query), "KM2003");
    EXPECT_STREQ(reinterpret_cast<const char*>(query + 128), "10.0.0.9:23456");
    ASSERT_EQ(CJoinGameScreen::BuildQuery("", query), 1);
    EXPECT_EQ(query[128], 0);
    // 127 characters fill bytes 128 to 254 and the NUL takes 255, the last one. One character more
    // leaves no room for it.
    EXPECT_EQ(CJoinGameScreen::BuildQuery(std::string(127, 'h'), query), 1);
    EXPECT_EQ(query[255], 0);
    EXPECT_EQ(CJoinGameScreen::BuildQuery(std::string(128, 'h'), query), 0) << "never cut into another address";
}

TEST(LobbyTable, RowsNameCampaignHuntersThenQuickHunters) {
    CPlayerProfile profile;
    profile.campaignHunters.resize(2);
    profile.campaignHunters[0].name = "Ann";
    profile.campaignHunters[1].name = "Bea";
    profile.quickHunters.resize(2);
    profile.quickHunters[0].name = "Jim";
    profile.quickHunters[1].name = "Bob";
    const std::vector<CLobbyScreen::tagRow> rows = CLobbyScreen::RowsOf(profile);
    ASSERT_EQ(rows.size(), 4u);
    const char* texts[] = {"Ann", "Bea", "Jim (quick-hunt)", "Bob (quick-hunt)"};
    // A row's data word is the hunter's index, plus 256 for quick hunters, so the second of them
    // gives 257.
    const int data[] = {0, 1, 256, 257};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].text, texts[i]);
        EXPECT_EQ(rows[i].data, data[i]);
    }
}

TEST(LobbyTable, DataWordsChooseTheHuntModeAndHunter) {
    struct {
        // Words from 256 up give hunt mode 1 and quick hunter data - 256, so 259 picks number 3; 0
        // and 3 give mode 0 and that campaign hunter. With -1 the mode is 1 and neither hunter
        // changes.
        int data, huntMode, campaign, quick;
    } cases[] = {{-1, 1, 5, 5}, {0, 0, 0, 5}, {3, 0, 3, 5}, {256, 1, 5, 0}, {259, 1, 5, 3}};
    for (const auto& c : cases) {
        CPlayerProfile profile;
        // No row picks hunter 5, so finding 5 afterwards shows an untouched field. The hunt mode
        // starts at 2, which no row expects, so the call must have set it.
        profile.campaignHunter = profile.quickHunter = 5;
        CGame game;
        game.huntMode = 2;
        CLobbyScreen::ApplyHunterChoice(c.data, &game, &profile);
        EXPECT_EQ(game.GetHuntMode(), c.huntMode) << c.data;
        EXPECT_EQ(profile.campaignHunter, c.campaign) << c.data;
        EXPECT_EQ(profile.quickHunter, c.quick) << c.data;
    }
}

TEST(LobbyTable, TheStoredRowIsBroughtIntoTheList) {
    struct {
        // Valid rows run from 0 to count - 1: row 9 of 6 becomes 5, and -1 becomes 0. An empty
        // list has no valid row, so the answer is -1.
        int row, count, clamped;
    } cases[] = {{9, 6, 5}, {-1, 6, 0}, {3, 6, 3}, {0, 0, -1}, {-1, 0, -1}, {5, 6, 5}};
    for (const auto& c : cases) EXPECT_EQ(CLobbyScreen::ClampLobbyRow(c.row, c.count), c.clamped) << c.row << " " << c.count;
}

TEST(LobbyTable, TheCountdownAndTheServerLine) {
    struct {
        // Seconds relative to the start, negative before it. The fraction is dropped, not rounded:
        // -59.5 gives 59 and -0.2 gives 0, while exactly 0 already counts as begun.
        float t;
        const char* text;
    } cases[] = {{-60.0f, "Game will begin in 60 seconds."},
                 {-59.5f, "Game will begin in 59 seconds."},
                 {-0.2f, "Game will begin in 0 seconds."},
                 {0.0f, "Game has begun."},
                 {12.0f, "Game has begun."}};
    for (const auto& c : cases) EXPECT_EQ(CLobbyScreen::CountdownText(c.t), c.text) << c.t;
    for (int type : {0, 1, 2, 3, 4, 200}) {
        const std::vector<unsigned char> status = Status(type, 0, 3, 10, "x");
        EXPECT_EQ(CLobbyScreen::GameTypeText(status.data()), CSearchAnswer::GameTypeName(type));
        EXPECT_EQ(CLobbyScreen::PlayersText(status.data()), "3/10");
    }
    EXPECT_STREQ(CSearchAnswer::GameTypeName(4), "Unknown Hunt");
}
