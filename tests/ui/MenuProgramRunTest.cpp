#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include "data/Database.h"
#include "data/PlayerFile.h"
#include "engine/EngineTypes.h"
#include "engine/Strings.h"
#include "engine/backend/null/NullGrfx.h"
#include "tests/support/HeadlessEngine.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ProgramRunDetail.h"
#include "tests/support/TempUserFolder.h"
#include "ui/ControlManager.h"
#include "ui/screens/LocationScreen.h"

namespace {
// The program's own video mode on a fresh user folder.
constexpr int WIDTH = 800, HEIGHT = 600;

struct tagLevelRow {
    int index;
    int row;
};

// Where the bundled levels stand in the location list, and the height of its rows at the
// program's video mode.
class CLevelLayout {
public:
    CLevelLayout() {
        CHeadlessEngine engine;
        if (!engine.Ok()) return;
        engine.Grfx()->SetVideoMode(WIDTH, HEIGHT, 32);
        CDatabase database;
        const int count = database.LoadLevels("Data\\Levels");
        struct tagRow {
            int key;
            std::string text;
            int index;
        };
        std::vector<tagRow> rows;
        for (int i = 0; i < count; ++i) {
            const CLevelInfo* level = database.GetLevel(i);
            rows.push_back({CLocationScreen::FindProperty(level, "VLT_Custom") ? 0 : 1,
                            level->description ? level->description : "", i});
        }
        std::stable_sort(rows.begin(), rows.end(), [](const tagRow& a, const tagRow& b) {
            return a.key != b.key ? a.key < b.key : StrICmp(a.text.c_str(), b.text.c_str()) < 0;
        });
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r].text == "Moose River Flats") moose = {rows[r].index, static_cast<int>(r)};
        CControlManager page;
        if (page.Init()) rowHeight = page.GetFontHeight(1);
    }
    tagLevelRow moose{-1, -1};
    int rowHeight = 0;
};

// An input script in design pixels of the 1024 x 768 grid, at the program's video mode.
class CScript {
public:
    void At(int frame) { now = frame; }
    void Wait(int frames) { now += frames; }
    void Key(const char* code) {
        Line(now, "key " + std::string(code) + " down");
        Line(now + 2, "key " + std::string(code) + " up");
        now += 3;
    }
    void Text(const char* text) {
        Line(now, std::string("text ") + text);
        now += 3;
    }
    void MouseScreen(int x, int y) { Line(now, "mouse " + std::to_string(x) + " " + std::to_string(y)); }
    void Mouse(int x, int y) { MouseScreen(X(x), Y(y)); }
    void Button(int down) { Line(now, std::string("button 0 ") + (down ? "down" : "up")); }
    void ClickScreen(int x, int y) {
        MouseScreen(x, y);
        now += 2;
        Button(1);
        now += 2;
        Button(0);
        now += 2;
    }
    void Click(int x, int y) { ClickScreen(X(x), Y(y)); }
    void Close() { Line(now, "close"); }
    static int X(int design) { return static_cast<int>(std::lround(design * WIDTH / 1024.0)); }
    static int Y(int design) { return static_cast<int>(std::lround(design * HEIGHT / 768.0)); }
    int now = 0;
    std::string text;

private:
    void Line(int frame, const std::string& event) { text += std::to_string(frame) + " " + event + "\n"; }
};

std::vector<int> ScreensOf(const std::string& log) {
    std::vector<int> screens;
    const std::string mark = "Screen ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
        const size_t end = log.find(" entered.", at);
        if (end == std::string::npos || end - at > 10) continue;
        screens.push_back(std::atoi(log.c_str() + at + mark.size()));
    }
    return screens;
}
}  // namespace

// The real program, headless, on a fresh user folder: a new player adds "Ann", takes the
// quick hunt to Moose River Flats at 7 am, drags his pin, starts the hunt, leaves it with
// Escape and Y, goes back to the main menu and quits. The run replays with a fixed frame time
// and seed; the log names the screens in order, and the saved player file remembers the
// level, hour, speed and pin.
TEST(MenuProgramRun, AQuickHuntFromTheLoginAndBackEndsWithStatusZero) {
    const CLevelLayout layout;
    ASSERT_GE(layout.moose.row, 0) << "the bundled data has no Moose River Flats";
    ASSERT_GT(layout.rowHeight, 0);
    CScript s;
    s.At(120);
    s.Key("0x1C");   // ADD NEW has the focus on an empty list
    s.Wait(20);
    s.Text("Ann");
    s.Wait(10);
    s.Click(418, 421);   // OK
    s.Wait(20);
    s.Key("0x1C");   // SELECT
    s.Wait(60);
    s.Click(161, 297);   // QUICK HUNT
    s.Wait(60);
    s.Key("0x1C");   // NEXT
    s.Wait(60);
    const int rowY = CScript::Y(154) + layout.rowHeight * layout.moose.row + layout.rowHeight / 2;
    s.ClickScreen(CScript::X(150), rowY);
    s.Wait(5);
    s.Click(595, 540);   // the start hour one up: 7 am
    s.Wait(10);
    s.Click(846, 664);   // NEXT
    s.Wait(200);
    for (int i = 0; i < 3; ++i) s.Click(1005, 157);   // the locker's category arrow: Firearms
    s.Click(837, 228);   // two presses on the first firearm pack it
    s.Click(837, 228);
    s.Wait(5);
    s.Click(846, 664);   // the locker's NEXT
    s.Wait(60);
    s.Mouse(600, 400);
    s.Wait(2);
    s.Button(1);
    s.Wait(4);
    s.Mouse(650, 450);
    s.Wait(4);
    s.Button(0);
    s.Wait(4);
    s.Click(846, 664);   // HUNT
    s.Wait(150);
    s.Key("1");   // Escape in the hunt
    s.Wait(20);
    s.Key("0x15");   // Y
    s.Wait(200);
    s.Click(893, 730);   // the quick hunt's BACK
    s.Wait(60);
    s.Click(893, 730);   // QUIT
    s.Wait(20);
    s.Key("0x15");   // Y
    s.Wait(200);
    s.Close();

    CTempUserFolder user;
    tagProgramRun run;
    {
        programrun::CScopedEnv env;
        env.Set("KESTRELMARK_FRAME_TIME", "0.02");
        env.Set("KESTRELMARK_SEED", "5");
        run = RunProgramBinary(user.Path(), {"-debug"}, s.text);
    }
    ASSERT_EQ(run.exitCode, 0) << run.log;
    const std::vector<int> screens = ScreensOf(run.log);
    const std::vector<int> expected = {0, 1, 2, 4, 8, 21, 9, 19, 14, 18, 15, 4, 2, 15};
    EXPECT_EQ(screens, expected) << run.log;

    const std::string bytes = ReadTextFile(user.Path() + "/Profiles/Ann.pro");
    ASSERT_FALSE(bytes.empty()) << run.log;
    CPlayerProfile ann;
    ASSERT_EQ(DecodePlayerProfile("Ann.pro", reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &ann,
                                  nullptr),
              1);
    EXPECT_EQ(ann.name, "Ann");
    EXPECT_EQ(ann.location, layout.moose.index);
    EXPECT_EQ(ann.firstDayHour, 7);
    EXPECT_EQ(ann.gameTimeMultiplier, 10.0f);
    ASSERT_EQ(ann.startPositions.count(layout.moose.index), 1u);
    const CMapPosition pin = ann.startPositions.at(layout.moose.index);
    EXPECT_TRUE(std::isfinite(pin.x) && std::isfinite(pin.z));
    EXPECT_GT(pin.x, 0.0f);
    EXPECT_LT(pin.x, 1.0f);
    EXPECT_EQ(ann.selected, 1);
    // The hunt went with the rifle packed in the locker.
    ASSERT_GE(ann.quickHunter, 0);
    ASSERT_LT(ann.quickHunter, static_cast<int>(ann.quickHunters.size()));
    const CHunterRecord& hunter = ann.quickHunters[static_cast<size_t>(ann.quickHunter)];
    ASSERT_EQ(hunter.selectedItems.size(), 1u) << run.log;
    EXPECT_EQ(hunter.items[static_cast<size_t>(hunter.selectedItems[0])], "Bolt-Action .30-06");

    // A second start goes from the splash straight to the main menu: Ann is the player.
    CScript again;
    again.At(120);
    again.Click(893, 730);   // QUIT
    again.Wait(20);
    again.Key("0x15");   // Y
    again.Wait(200);
    again.Close();
    tagProgramRun second;
    {
        programrun::CScopedEnv env;
        env.Set("KESTRELMARK_FRAME_TIME", "0.02");
        second = RunProgramBinary(user.Path(), {"-debug"}, again.text);
    }
    ASSERT_EQ(second.exitCode, 0) << second.log;
    const std::vector<int> shown = ScreensOf(second.log);
    const std::vector<int> road = {0, 2, 15};
    EXPECT_EQ(shown, road) << second.log;
}
