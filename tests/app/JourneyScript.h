#pragma once
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>
#include "data/Database.h"
#include "engine/EngineTypes.h"
#include "engine/Strings.h"
#include "engine/backend/null/NullGrfx.h"
#include "tests/support/HeadlessEngine.h"
#include "ui/ControlManager.h"
#include "ui/screens/LocationScreen.h"

// Input scripts for runs of the real program through the menus, in design pixels of the
// 1024 x 768 grid at the program's video mode on a fresh user folder (800 x 600).
namespace journey {
constexpr int WIDTH = 800, HEIGHT = 600;

struct tagLevelRow {
    int index = -1;   // in the database's level table
    int row = -1;     // in the location list
};

// Where a bundled level stands in the location list, and the height of the list's rows.
class CLevelLayout {
public:
    explicit CLevelLayout(const char* description) {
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
            const CLevelInfo* info = database.GetLevel(i);
            rows.push_back({CLocationScreen::FindProperty(info, "VLT_Custom") ? 0 : 1,
                            info->description ? info->description : "", i});
        }
        std::stable_sort(rows.begin(), rows.end(), [](const tagRow& a, const tagRow& b) {
            return a.key != b.key ? a.key < b.key : StrICmp(a.text.c_str(), b.text.c_str()) < 0;
        });
        for (size_t r = 0; r < rows.size(); ++r)
            if (rows[r].text == description) level = {rows[r].index, static_cast<int>(r)};
        CControlManager page;
        if (page.Init()) rowHeight = page.GetFontHeight(1);
    }
    tagLevelRow level;
    int rowHeight = 0;
};

// One event a line, as the null backend reads it; `now` is the frame the next event goes at.
class CScript {
public:
    void At(int frame) { now = frame; }
    void Wait(int frames) { now += frames; }
    void Key(const char* code) {
        Line(now, "key " + std::string(code) + " down");
        Line(now + 2, "key " + std::string(code) + " up");
        now += 3;
    }
    void KeyDown(const char* code) { Line(now, "key " + std::string(code) + " down"); }
    void KeyUp(const char* code) { Line(now, "key " + std::string(code) + " up"); }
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
    // The script stands here until the file exists, then goes on.
    void Hold(const std::string& path) {
        Line(now, "hold " + path);
        now += 1;
    }
    static int X(int design) { return static_cast<int>(std::lround(design * WIDTH / 1024.0)); }
    static int Y(int design) { return static_cast<int>(std::lround(design * HEIGHT / 768.0)); }
    int now = 0;
    std::string text;

private:
    void Line(int frame, const std::string& event) { text += std::to_string(frame) + " " + event + "\n"; }
};

// The screens the log names as they are entered ("-debug"), in order.
inline std::vector<int> ScreensOf(const std::string& log) {
    std::vector<int> screens;
    const std::string mark = "Screen ";
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
        const size_t end = log.find(" entered.", at);
        if (end == std::string::npos || end - at > 10) continue;
        screens.push_back(std::atoi(log.c_str() + at + mark.size()));
    }
    return screens;
}
}  // namespace journey
