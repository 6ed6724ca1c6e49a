#pragma once
#include <string>
#include <vector>

class CGlyphRaster;

// A colour with straight (not premultiplied) alpha, components 0..1.
struct tagPaint {
    float r = 0, g = 0, b = 0, a = 1;
};
tagPaint Rgb(int r, int g, int b, int a = 255);
tagPaint Mix(const tagPaint& x, const tagPaint& y, float t);

// An RGBA picture that the interface art is painted on: shapes are anti-aliased by their
// distance to the pixel centre, text uses the interface glyphs.
class CCanvas {
public:
    CCanvas(int width, int height, const tagPaint& fill = tagPaint{0, 0, 0, 0});

    int Width() const { return width; }
    int Height() const { return height; }

    // Paints colour over the pixel with the given coverage 0..1 ("over" compositing).
    void Blend(int x, int y, const tagPaint& colour, float coverage = 1.0f);
    // Replaces the pixel.
    void Set(int x, int y, const tagPaint& colour);
    const tagPaint& Get(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }

    void VerticalGradient(int top, int bottom, const tagPaint& from, const tagPaint& to);
    void FillRect(float x0, float y0, float x1, float y1, const tagPaint& colour);
    // A rounded rectangle: filled, and with a border of the given width inside its edge.
    void RoundRect(float x0, float y0, float x1, float y1, float radius, const tagPaint& fill);
    void RoundFrame(float x0, float y0, float x1, float y1, float radius, float width, const tagPaint& colour);
    void Circle(float cx, float cy, float radius, const tagPaint& colour);
    void Ring(float cx, float cy, float radius, float width, const tagPaint& colour);
    // A filled polygon (points x, y in pairs), anti-aliased by 4 x 4 samples per pixel.
    void Polygon(const std::vector<float>& points, const tagPaint& colour);
    void Line(float x0, float y0, float x1, float y1, float width, const tagPaint& colour);

    // Text with its top-left corner at (x, y); divisor as CGlyphRaster (2: three times the
    // glyph table, 3: twice, 4: one and a half). align 0 left, 1 centred on x, 2 right of x.
    void Text(const CGlyphRaster& raster, float x, float y, const std::string& text, int divisor,
              const tagPaint& colour, int align = 0);
    // Text with a soft dark shadow below-right.
    void ShadowText(const CGlyphRaster& raster, float x, float y, const std::string& text, int divisor,
                    const tagPaint& colour, int align = 0);
    static int TextWidth(const std::string& text, int divisor);

    // Blurs the alpha of the picture (a box blur run three times), keeping the colour.
    void BlurAlpha(int radius);

    std::vector<unsigned char> Rgba() const;
    bool SaveTga(const std::string& path) const;

private:
    int width, height;
    std::vector<tagPaint> pixels;
};
