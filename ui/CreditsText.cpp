/*
 * Loads a text file into lines once, then lays the lines out afresh on each Draw from a scroll
 * offset that shrinks with the frame time. Create fills the lines through SplitLines; Draw walks
 * them from the first, takes font and heading from ReadMarkers, and advances by each measured
 * height. Positions are kept as fractions of the screen and turned into pixels only while drawing.
 * The text counts as finished once a full walk draws no line.
 */
#include "ui/CreditsText.h"
#include <algorithm>
#include "engine/Disk.h"
#include "engine/Grfx.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
#include "game/Globals.h"
#include "ui/ControlManager.h"

int CCreditsText::SplitLines(const char* data, size_t size, std::vector<std::string>& out) {
    out.clear();
    int cut = 0;
    std::string line;
    int overlong = 0;
    for (size_t i = 0; i < size; ++i) {
        const char ch = data[i];
        if (ch == '\r') continue;
        if (ch == '\n') {
            out.push_back(line);
            line.clear();
            overlong = 0;
            continue;
        }
        // A line of 600 characters keeps its first 511; the flag makes it count once in the
        // result, not once for each dropped character.
        if (line.size() < static_cast<size_t>(TEXT_LINE_MAX)) line.push_back(ch);
        else if (!overlong) {
            overlong = 1;
            ++cut;
        }
    }
    // Pushed even when empty, so a text ending in a newline gets a blank last line and an empty
    // text gives one blank line.
    out.push_back(line);
    return cut;
}

// Markers are read in any mix up to the first other character: "*>Cast" with class 1 sets the
// heading, raises the class to 2 and answers 2. The heading is cleared per line, while the class
// carries over from the caller's variable.
size_t CCreditsText::ReadMarkers(const std::string& line, int* font, int* heading) {
    size_t i = 0;
    *heading = 0;
    for (; i < line.size(); ++i) {
        if (line[i] == '<') {
            if (*font > 0) --*font;
        } else if (line[i] == '>') {
            if (*font < 2) ++*font;
        } else if (line[i] == '*') {
            *heading = 1;
        } else {
            break;
        }
    }
    return i;
}

int CCreditsText::Create(const char* newName, float newLeft, float newTop, float newRight, float newBottom,
                         const tagUIColor& newColor, const char* file) {
    if (!CControl::Create(newName, newLeft, newTop, newRight, newBottom)) return 0;
    CopyColor(color, newColor);
    // The first line starts at the bottom edge: with top 0.2 and bottom 0.8 the offset is 0.6, and
    // top + offset is 0.8.
    scrollOffset = bottom - top;
    finished = 0;
    fontClass = 1;
    lines.clear();
    // The old lines are gone by now, so a failure from here on leaves an empty text, which the
    // next Draw with an engine marks as finished.
    if (!g_pDisk || !file) return 0;
    const int handle = g_pDisk->Open(file, 1);
    if (handle < 0) {
        if (g_pLog) g_pLog->Error("Could not open the credits \"%s\".", file);
        return 0;
    }
    const int size = g_pDisk->GetSize(handle);
    if (size <= 0) {
        g_pDisk->Close(handle);
        if (g_pLog) g_pLog->Error("The credits \"%s\" are empty.", file);
        return 0;
    }
    std::vector<char> text(static_cast<size_t>(size) + 1, 0);
    const int read = g_pDisk->Read(handle, text.data(), size);
    // Closed before the result is checked, so the handle is released on both paths.
    g_pDisk->Close(handle);
    if (!read) {
        if (g_pLog) g_pLog->Error("Could not read the credits \"%s\".", file);
        return 0;
    }
    const int cut = SplitLines(text.data(), static_cast<size_t>(size), lines);
    if (cut && g_pLog)
        g_pLog->Warning("The credits \"%s\": %d line(s) longer than %d characters were cut.", file, cut, TEXT_LINE_MAX);
    return 1;
}

void CCreditsText::Draw() {
    CGrfx* grfx = container->GetGrfx();
    int y = container->ToPixelY(top + scrollOffset);
    // Stepped before the engine check, so the text scrolls on even when nothing can be drawn. At
    // 0.04 a second, an offset of 0.6 is used up in 15 seconds.
    scrollOffset -= container->GetFrameTime() * SPEED;
    if (!grfx) return;
    const int pixelTop = container->ToPixelY(top), pixelBottom = container->ToPixelY(bottom);
    const int centreX = container->ToPixelX((left + right) * 0.5f);
    const float middle = (top + bottom) * 0.5f;
    const int fadeTop = container->ToPixelY(top + FADE_BAND), fadeBottom = container->ToPixelY(bottom - FADE_BAND);
    const int c = container->ToPixelY(middle), c0 = container->ToPixelY(middle - GLOW_BAND),
              c1 = container->ToPixelY(middle + GLOW_BAND);
    // Every pass starts from the medium font, so a line keeps one font while it scrolls.
    fontClass = 1;
    int drawn = 0;
    for (const std::string& line : lines) {
        int heading = 0;
        const char* text = line.c_str() + ReadMarkers(line, &fontClass, &heading);
        const int font = container->GetFont(fontClass);
        int w = 0, h = 0;
        grfx->GetTextSize(font, &w, &h, text);
        const int x = centreX - (w >> 1);
        // The following lines lie lower still, so the walk ends here. Leaving the method also
        // skips the finished test, so text still waiting below the rectangle is not taken for text
        // that has run out.
        if (y + h > pixelBottom) return;
        if (y > pixelTop) {
            float a = 1.0f;
            // The fade follows the line's upper edge here and its lower edge at the bottom: with
            // pixelTop 100 and fadeTop 300, a line at 150 gets 1 - 150/200 = 0.25.
            if (y < fadeTop && fadeTop > pixelTop)
                a = 1.0f - static_cast<float>(fadeTop - y) / static_cast<float>(fadeTop - pixelTop);
            if (y + h > fadeBottom && pixelBottom > fadeBottom)
                a = 1.0f - static_cast<float>(y + h - fadeBottom) / static_cast<float>(pixelBottom - fadeBottom);
            a = std::clamp(a, 0.0f, 1.0f);
            float g = 0.0f;
            if (heading) {
                // The glow depends on the line's vertical centre, peaking at the middle of the
                // rectangle. With c0 400 and c 500, a centre at 450 gives 0.5: 64 added to each
                // colour byte and an outline grey of 48.
                const int mid = (2 * y + h) >> 1;
                if (c0 < mid && mid <= c && c > c0) g = 1.0f - static_cast<float>(c - mid) / static_cast<float>(c - c0);
                else if (c < mid && mid < c1) g = 1.0f - static_cast<float>(mid - c) / static_cast<float>(c1 - c);
            }
            const int boost = g != 0.0f ? FloatToInt(g * 128.0f) : 0;
            const int red = std::clamp(color.r + boost, 0, 255), green = std::clamp(color.g + boost, 0, 255),
                      blue = std::clamp(color.b + boost, 0, 255);
            const int grey = FloatToInt(g * 96.0f);
            const int alpha = FloatToInt(a * 255.0f);
            grfx->DrawTextOutline(font, static_cast<float>(x), static_cast<float>(y), grey, grey, grey, alpha, text);
            grfx->DrawTextA(font, static_cast<float>(x), static_cast<float>(y), red, green, blue, alpha, text);
            ++drawn;
        }
        y += h;
    }
    if (drawn == 0) finished = 1;
}
