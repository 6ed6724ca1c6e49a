/*
 * Paints anti-aliased shapes and text into an array of float pixels and turns the result into
 * bytes for a TGA file. The shape methods hand Blend a coverage for each pixel, and Blend
 * composites it over what is already there, so later calls lie on top of earlier ones. Text takes
 * its coverage from the CGlyphRaster that the caller passes in. BlurAlpha reworks the stored alpha
 * directly, so it affects only what was painted before it. Rgba converts the floats to bytes, and
 * SaveTga writes them out.
 */
#include "tools/interface/Canvas.h"
#include <algorithm>
#include <cmath>
#include "tools/interface/GlyphRaster.h"
#include "tools/interface/PictureWriter.h"

// Components are not clamped here; colour values outside 0..255 stay out of range until Rgba
// clamps them.
tagPaint Rgb(int r, int g, int b, int a) { return tagPaint{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }

tagPaint Mix(const tagPaint& x, const tagPaint& y, float t) {
    return tagPaint{x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

namespace {

float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// Signed distance from (px, py) to a rounded rectangle (negative inside).
float RoundRectDistance(float px, float py, float x0, float y0, float x1, float y1, float radius) {
    // The box is shrunk by the radius, the distance to that inner box is taken, and the radius is
    // subtracted again. For a box 0..10 with radius 2, the point (10, 5) gives qx = 2 and qy = -3,
    // so the result is 2 + 0 - 2 = 0, exactly on the edge.
    const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    const float hx = (x1 - x0) * 0.5f - radius, hy = (y1 - y0) * 0.5f - radius;
    const float qx = std::fabs(px - cx) - hx, qy = std::fabs(py - cy) - hy;
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

}  // namespace

CCanvas::CCanvas(int w, int h, const tagPaint& fill) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}

void CCanvas::Blend(int x, int y, const tagPaint& c, float coverage) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    // Alpha and coverage multiply, so a half-covered pixel of a half-opaque colour counts as 0.25.
    const float a = Clamp01(c.a * coverage);
    if (a <= 0.0f) return;
    tagPaint& d = pixels[static_cast<size_t>(y) * width + x];
    const float out = a + d.a * (1.0f - a);
    if (out <= 0.0f) return;
    // Because alpha is straight, each colour is weighted by its own alpha and the sum is divided
    // by the new alpha. Over a fully clear pixel this yields exactly the new colour, so the colour
    // hidden in the clear pixel does not bleed in.
    d.r = (c.r * a + d.r * d.a * (1.0f - a)) / out;
    d.g = (c.g * a + d.g * d.a * (1.0f - a)) / out;
    d.b = (c.b * a + d.b * d.a * (1.0f - a)) / out;
    d.a = out;
}

// Unlike Blend this overwrites alpha as well, so it can make a painted pixel clear again.
void CCanvas::Set(int x, int y, const tagPaint& c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    pixels[static_cast<size_t>(y) * width + x] = c;
}

void CCanvas::VerticalGradient(int top, int bottom, const tagPaint& from, const tagPaint& to) {
    for (int y = std::max(0, top); y < std::min(height, bottom); ++y) {
        // The bottom row is exclusive, and dividing by one less than the height makes the last row
        // reach the end colour: with top 0 and bottom 5, row 4 gets 4 / 4 = 1. A single row takes
        // the start colour, which avoids dividing by zero. Measuring from the unclipped top keeps
        // the slope when part of the gradient lies off the picture.
        const tagPaint c = Mix(from, to, bottom - top > 1 ? static_cast<float>(y - top) / (bottom - top - 1) : 0.0f);
        for (int x = 0; x < width; ++x) Blend(x, y, c);
    }
}

void CCanvas::FillRect(float x0, float y0, float x1, float y1, const tagPaint& c) {
    for (int y = std::max(0, static_cast<int>(std::floor(y0))); y < std::min(height, static_cast<int>(std::ceil(y1))); ++y) {
        // Coverage is the exact overlap of pixel and rectangle, height times width. With x0 = 1.25
        // and a far right edge, column 1 is covered 0.75.
        const float cy = Clamp01(std::min(y + 1.0f, y1) - std::max(static_cast<float>(y), y0));
        for (int x = std::max(0, static_cast<int>(std::floor(x0))); x < std::min(width, static_cast<int>(std::ceil(x1))); ++x) {
            const float cx = Clamp01(std::min(x + 1.0f, x1) - std::max(static_cast<float>(x), x0));
            Blend(x, y, c, cx * cy);
        }
    }
}

void CCanvas::RoundRect(float x0, float y0, float x1, float y1, float radius, const tagPaint& c) {
    // The loop reaches a little past the rectangle because the soft edge extends half a pixel
    // outside it. A pixel centre exactly on the edge gets coverage 0.5.
    for (int y = std::max(0, static_cast<int>(y0) - 1); y < std::min(height, static_cast<int>(y1) + 2); ++y)
        for (int x = std::max(0, static_cast<int>(x0) - 1); x < std::min(width, static_cast<int>(x1) + 2); ++x)
            Blend(x, y, c, Clamp01(0.5f - RoundRectDistance(x + 0.5f, y + 0.5f, x0, y0, x1, y1, radius)));
}

void CCanvas::RoundFrame(float x0, float y0, float x1, float y1, float radius, float w, const tagPaint& c) {
    for (int y = std::max(0, static_cast<int>(y0) - 1); y < std::min(height, static_cast<int>(y1) + 2); ++y) {
        for (int x = std::max(0, static_cast<int>(x0) - 1); x < std::min(width, static_cast<int>(x1) + 2); ++x) {
            const float d = RoundRectDistance(x + 0.5f, y + 0.5f, x0, y0, x1, y1, radius);
            // The first factor fades out at the outer edge and the second at the depth w inside
            // it. With w = 2, a distance of -1 gives 1, -2 gives 0.5 and -3 gives 0.
            Blend(x, y, c, Clamp01(0.5f - d) * Clamp01(0.5f + d + w));
        }
    }
}

void CCanvas::Circle(float cx, float cy, float radius, const tagPaint& c) {
    for (int y = std::max(0, static_cast<int>(cy - radius) - 1); y < std::min(height, static_cast<int>(cy + radius) + 2); ++y)
        for (int x = std::max(0, static_cast<int>(cx - radius) - 1); x < std::min(width, static_cast<int>(cx + radius) + 2); ++x)
            Blend(x, y, c, Clamp01(radius + 0.5f - std::hypot(x + 0.5f - cx, y + 0.5f - cy)));
}

// The radius is the outer edge; the band of width w grows inwards from it, as in RoundFrame.
void CCanvas::Ring(float cx, float cy, float radius, float w, const tagPaint& c) {
    for (int y = std::max(0, static_cast<int>(cy - radius) - 1); y < std::min(height, static_cast<int>(cy + radius) + 2); ++y) {
        for (int x = std::max(0, static_cast<int>(cx - radius) - 1); x < std::min(width, static_cast<int>(cx + radius) + 2); ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - radius;
            Blend(x, y, c, Clamp01(0.5f - d) * Clamp01(0.5f + d + w));
        }
    }
}

void CCanvas::Polygon(const std::vector<float>& p, const tagPaint& c) {
    // Fewer than three points enclose no area. An odd trailing value is ignored by both the bounds
    // loop and the point count.
    if (p.size() < 6) return;
    float minX = p[0], maxX = p[0], minY = p[1], maxY = p[1];
    for (size_t i = 0; i + 1 < p.size(); i += 2) {
        minX = std::min(minX, p[i]);
        maxX = std::max(maxX, p[i]);
        minY = std::min(minY, p[i + 1]);
        maxY = std::max(maxY, p[i + 1]);
    }
    const size_t n = p.size() / 2;
    auto inside = [&](float x, float y) {
        bool in = false;
        // Even-odd test: each edge crossed to the right of the sample flips the state, so doubly
        // overlapped areas become holes. The edge from the last point to the first closes the
        // outline. Horizontal edges fail the first condition, which also keeps yj - yi from being
        // zero in the division.
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const float xi = p[2 * i], yi = p[2 * i + 1], xj = p[2 * j], yj = p[2 * j + 1];
            if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
        }
        return in;
    };
    for (int y = std::max(0, static_cast<int>(minY)); y < std::min(height, static_cast<int>(maxY) + 1); ++y) {
        for (int x = std::max(0, static_cast<int>(minX)); x < std::min(width, static_cast<int>(maxX) + 1); ++x) {
            int hits = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) hits += inside(x + (i + 0.5f) / 4.0f, y + (j + 0.5f) / 4.0f);
            if (hits) Blend(x, y, c, hits / 16.0f);
        }
    }
}

void CCanvas::Line(float x0, float y0, float x1, float y1, float w, const tagPaint& c) {
    const float dx = x1 - x0, dy = y1 - y0, length = std::hypot(dx, dy);
    // A line without length draws nothing, and the division by the squared length below relies on
    // this exit.
    if (length <= 0.0f) return;
    for (int y = std::max(0, static_cast<int>(std::min(y0, y1) - w) - 1); y < std::min(height, static_cast<int>(std::max(y0, y1) + w) + 2); ++y) {
        for (int x = std::max(0, static_cast<int>(std::min(x0, x1) - w) - 1); x < std::min(width, static_cast<int>(std::max(x0, x1) + w) + 2); ++x) {
            const float px = x + 0.5f - x0, py = y + 0.5f - y0;
            // The pixel centre is projected onto the line and clamped to its ends, so distances
            // beyond an end are measured to the end point and the line gets round caps.
            const float t = std::min(1.0f, std::max(0.0f, (px * dx + py * dy) / (length * length)));
            const float d = std::hypot(px - t * dx, py - t * dy);
            Blend(x, y, c, Clamp01(w * 0.5f + 0.5f - d));
        }
    }
}

// Counts bytes and includes the spacing after the last character. Three characters at divisor 3
// give 3 * 36 / 3 = 36 pixels. The divisor must not be zero.
int CCanvas::TextWidth(const std::string& text, int divisor) {
    return static_cast<int>(text.size()) * CGlyphRaster::FineAdvance() / divisor;
}

void CCanvas::Text(const CGlyphRaster& raster, float x, float y, const std::string& text, int divisor,
                   const tagPaint& c, int align) {
    if (align == 1) x -= TextWidth(text, divisor) * 0.5f;
    if (align == 2) x -= TextWidth(text, divisor);
    const int fineAdvance = CGlyphRaster::FineAdvance();
    // Positions are kept in fine pixels, divisor of them per output pixel, so fractional positions
    // survive and the advance gathers no rounding error from one character to the next.
    const int ox = static_cast<int>(std::lround(x * divisor)), oy = static_cast<int>(std::lround(y * divisor));
    const int glyphWidth = (5 * CGlyphRaster::FINE) / divisor + 2, glyphHeight = (9 * CGlyphRaster::FINE) / divisor + 2;
    for (size_t i = 0; i < text.size(); ++i) {
        const int originX = ox + static_cast<int>(i) * fineAdvance;
        // The box is a pixel generous on each side because integer division truncates, towards
        // zero for negative origins. The extra pixels cost nothing in the picture, as Coverage
        // returns 0 outside the glyph.
        const int px0 = originX / divisor - 1, py0 = oy / divisor - 1;
        for (int py = py0; py < py0 + glyphHeight + 1; ++py)
            for (int px = px0; px < px0 + glyphWidth + 1; ++px) {
                const int coverage = raster.Coverage(static_cast<unsigned char>(text[i]), divisor, originX, oy, px, py);
                if (coverage) Blend(px, py, c, coverage / 255.0f);
            }
    }
}

void CCanvas::ShadowText(const CGlyphRaster& raster, float x, float y, const std::string& text, int divisor,
                         const tagPaint& c, int align) {
    // Half a table pixel at the drawn size, but at least one output pixel: 1.5 at divisor 2, and 1
    // at divisors 3 and 4.
    const float offset = std::max(1.0f, 6.0f / divisor * 0.5f);
    tagPaint shadow = Rgb(0, 0, 0, 170);
    // The shadow fades along with the text, and it is drawn first so that the text covers it.
    shadow.a *= c.a;
    Text(raster, x + offset, y + offset, text, divisor, shadow, align);
    Text(raster, x, y, text, divisor, c, align);
}

// Each pass averages along rows from a into t, then along columns from t back into a, which equals
// a square box at less cost; three passes come close to a Gaussian. Unpainted pixels that gain
// alpha show the colour they already hold, black with the default fill.
void CCanvas::BlurAlpha(int radius) {
    if (radius <= 0) return;
    std::vector<float> a(pixels.size()), t(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) a[i] = pixels[i].a;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                float s = 0;
                int n = 0;
                for (int k = -radius; k <= radius; ++k)
                    if (x + k >= 0 && x + k < width) { s += a[y * width + x + k]; ++n; }
                t[y * width + x] = s / n;
            }
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                float s = 0;
                int n = 0;
                for (int k = -radius; k <= radius; ++k)
                    if (y + k >= 0 && y + k < height) { s += t[(y + k) * width + x]; ++n; }
                a[y * width + x] = s / n;
            }
    }
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i].a = a[i];
}

std::vector<unsigned char> CCanvas::Rgba() const {
    std::vector<unsigned char> out(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const tagPaint& p = pixels[i];
        // Clamping comes before the cast because stored colours may lie outside 0..1. Rounding
        // turns 0.5 into 128.
        out[i * 4 + 0] = static_cast<unsigned char>(std::lround(Clamp01(p.r) * 255.0f));
        out[i * 4 + 1] = static_cast<unsigned char>(std::lround(Clamp01(p.g) * 255.0f));
        out[i * 4 + 2] = static_cast<unsigned char>(std::lround(Clamp01(p.b) * 255.0f));
        out[i * 4 + 3] = static_cast<unsigned char>(std::lround(Clamp01(p.a) * 255.0f));
        // Fully transparent pixels all alike, so that they pack into long runs.
        if (out[i * 4 + 3] == 0) out[i * 4 + 0] = out[i * 4 + 1] = out[i * 4 + 2] = 0;
    }
    return out;
}

bool CCanvas::SaveTga(const std::string& path) const { return WriteTga32(path, width, height, Rgba()); }
