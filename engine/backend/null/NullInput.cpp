/*
 * Reads a script of timed events into a list sorted by frame and plays it into the key, mouse and
 * text state that the game then queries. In each frame BeginUpdate has to come before ApplyFrame,
 * because it clears the movement that the events of that frame add up. Scripted presses, and those
 * made directly by tests, pass through SetKey, which feeds the key capture as well as the key
 * table.
 */
#include "engine/backend/null/NullInput.h"
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

int ParseInputScript(const std::string& text, std::vector<tagScriptEvent>& events, int* badLines) {
    events.clear();
    int bad = 0;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream words(line);
        tagScriptEvent e;
        std::string kind;
        // A line without a leading number fails here as well, since the extraction of the frame
        // fails.
        if (!(words >> e.frame >> kind) || e.frame < 0) { ++bad; continue; }
        bool ok = true;
        if (kind == "key" || kind == "button") {
            std::string state, codeText;
            ok = static_cast<bool>(words >> codeText >> state);
            if (ok) {
                char* end = nullptr;
                // Base 0 accepts decimal and hexadecimal, so 28 and 0x1C are the same key, but a
                // leading zero means octal: 010 is 8.
                long code = std::strtol(codeText.c_str(), &end, 0);
                ok = end && *end == 0 && state.size() && (state == "down" || state == "up");
                e.code = static_cast<int>(code);
                if (kind == "button") { ok = ok && code >= 0 && code <= 2; e.kind = tagScriptEvent::BUTTON; }
                else { ok = ok && code > 0 && code < KEY_CODE_COUNT; e.kind = tagScriptEvent::KEY; }
                e.down = state == "down";
            }
        } else if (kind == "text") {
            e.kind = tagScriptEvent::TEXT;
            std::string rest;
            std::getline(words, rest);
            // Only the one blank that separates the word from its text is dropped; further blanks
            // are typed.
            if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
            e.text = rest;
        } else if (kind == "mouse") {
            e.kind = tagScriptEvent::MOUSE;
            ok = static_cast<bool>(words >> e.x >> e.y);
        } else if (kind == "hold") {
            e.kind = tagScriptEvent::HOLD;
            // Takes the rest of the line, so the path may contain blanks.
            std::getline(words, e.text);
            const size_t start = e.text.find_first_not_of(" \t");
            e.text = start == std::string::npos ? "" : e.text.substr(start);
            ok = !e.text.empty();
        } else if (kind == "close") {
            e.kind = tagScriptEvent::CLOSE;
        } else {
            ok = false;
        }
        if (!ok) { ++bad; continue; }
        events.push_back(e);
    }
    // Stability keeps events of one frame in file order, so a "down" followed by an "up" is not
    // turned round.
    std::stable_sort(events.begin(), events.end(), [](const tagScriptEvent& a, const tagScriptEvent& b) { return a.frame < b.frame; });
    if (badLines) *badLines = bad;
    return static_cast<int>(events.size());
}

void CNullInput::BeginUpdate() {
    deltaX = deltaY = wheel = 0;
    capture.NewUpdate();
}

namespace {
// One player for the whole process, not one for each input object.
void (*g_framePlayer)(CNullInput*, int) = nullptr;
}

void CNullInput::SetFramePlayer(void (*player)(CNullInput* input, int frame)) { g_framePlayer = player; }

// With a hold at frame 10 whose file appears at frame 25, held ends at 15, and an event written
// for frame 12 plays at frame 27, still two frames after the hold.
int PassScriptHold(const tagScriptEvent& hold, int frame, int* held) {
    // From here on the script's clock counts from this frame's count.
    *held = frame - hold.frame;
    // With an error code the check does not throw; a path that cannot be examined counts as
    // missing and the hold goes on.
    std::error_code error;
    return std::filesystem::exists(hold.text, error) ? 1 : 0;
}

int CNullInput::ApplyFrame(int frame) {
    // The comparison is "at or before", so events of frames that were never pumped are caught up
    // rather than lost.
    while (next < script.size() && script[next].frame <= frame - held) {
        const tagScriptEvent& e = script[next];
        // Leaves before next moves on, so the same hold is asked again in the next frame and
        // nothing behind it plays.
        if (e.kind == tagScriptEvent::HOLD && !PassScriptHold(e, frame, &held)) break;
        ++next;
        switch (e.kind) {
        case tagScriptEvent::KEY: SetKey(e.code, e.down); break;
        case tagScriptEvent::BUTTON: SetKey(KEY_MOUSE0 + e.code, e.down); break;
        case tagScriptEvent::MOUSE: MoveMouse(e.x, e.y); break;
        case tagScriptEvent::TEXT: Type(e.text.c_str()); break;
        case tagScriptEvent::CLOSE: closed = 1; break;
        case tagScriptEvent::HOLD: break;
        }
    }
    // Runs even while a hold has stopped the script.
    if (g_framePlayer) g_framePlayer(this, frame);
    return closed ? 0 : 1;
}

void CNullInput::SetKey(int code, int down) {
    if (code <= 0 || code >= KEY_CODE_COUNT) return;
    // Only a change from up to down counts as a press, so this must look at the old state before
    // the next line overwrites it. A repeated "down" of a held key does not answer a capture.
    if (down && !keys[code]) capture.Press(code);
    keys[code] = down ? 1 : 0;
}

void CNullInput::MoveMouse(int x, int y) {
    deltaX += x - mouseX;
    // Moves within one update add up: from 10 to 15 and then to 12 gives 5 - 3 = 2.
    deltaY += y - mouseY;
    mouseX = x;
    mouseY = y;
}

void CNullInput::Type(const char* text) {
    for (const char* p = text; p && *p; ++p) Append(*p);
}

int CNullInput::KeyRead(int code) {
    if (code == KEY_MOUSE_X) return deltaX;
    if (code == KEY_MOUSE_Y) return deltaY;
    if (code == KEY_MOUSE_WHEEL) return wheel;
    if (code <= 0 || code >= KEY_CODE_COUNT) return 0;
    if (!keyReading && code < KEY_MOUSE0) return 0;   // typing: the keys do not also act
    return keys[code];
}

void CNullInput::ClearKeyMap() {
    for (auto& k : keys) k = 0;
    // The capture itself stays active and only loses a press not yet collected. As the keys now
    // read as up, the next "down" counts as a new press.
    capture.Forget();
}

int CNullInput::CaptureKey() { return capture.Poll(); }

int LoadInputScriptFromEnvironment(std::vector<tagScriptEvent>& events) {
    events.clear();
    const char* path = std::getenv("KESTRELMARK_SCRIPT");
    // No script is a success with no events; only a named file that cannot be opened fails.
    if (!path || !*path) return 1;
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "Input script \"%s\" cannot be read.\n", path);
        return 0;
    }
    std::stringstream text;
    text << in.rdbuf();
    int bad = 0;
    ParseInputScript(text.str(), events, &bad);
    if (bad) std::fprintf(stderr, "Input script \"%s\": %d bad lines skipped.\n", path, bad);
    return 1;
}
