#pragma once
#include <cstddef>
#include <string>
#include <vector>
#include "ui/Control.h"
#include "ui/UIColorTable.h"

// The credits text scrolling upwards through its rectangle: lines fade in at the bottom and
// out at the top, headings glow as they pass the middle. Lines may start with markers:
// "<" one font class smaller, ">" one larger (kept for the following lines), "*" heading.
class CCreditsText : public CControl {
public:
    static constexpr int TEXT_LINE_MAX = 511;
    static constexpr float FADE_BAND = 0.2f;
    static constexpr float GLOW_BAND = 0.1f;
    static constexpr float SPEED = 0.04f;   // screen heights a second

    explicit CCreditsText(CControlManager* container) : CControl(container) {}

    int GetType() override { return CONTROL_CREDITS_TEXT; }
    void Draw() override;
    int CanFocus() override { return 0; }

    // 0 when the base fails or the file cannot be read (missing, empty, unreadable).
    virtual int Create(const char* name, float left, float top, float right, float bottom, const tagUIColor& color,
                       const char* file);
    using CControl::Create;
    int IsFinished() const { return finished; }

    // The file's text as lines: "\r" dropped, split at "\n", the rest after the last "\n" a
    // last line; a longer line is cut at TEXT_LINE_MAX. Answers the number of lines cut.
    static int SplitLines(const char* data, size_t size, std::vector<std::string>& lines);
    // Reads a line's markers into the font class (kept within 0..2) and the heading flag;
    // answers where the text starts.
    static size_t ReadMarkers(const std::string& line, int* fontClass, int* heading);

    const std::vector<std::string>& GetLines() const { return lines; }
    float GetScrollOffset() const { return scrollOffset; }
    void SetScrollOffset(float value) { scrollOffset = value; }

private:
    int fontClass = 1;
    tagUIColor color;
    std::vector<std::string> lines;
    float scrollOffset = 0.0f;
    int finished = 0;
};
