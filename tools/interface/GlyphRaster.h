#pragma once
#include <vector>

// Glyph shapes at any size: the 5 x 9 table is smoothed to six times its size (scale2x, then
// scale3x, which round the diagonals), and a pixel of a glyph drawn at 6 / divisor times the
// table's size covers divisor x divisor of those fine pixels. Divisor 6 with a whole offset
// gives the table's own crisp pixels.
class CGlyphRaster {
public:
    static constexpr int FINE = 6;   // fine pixels per table pixel

    CGlyphRaster();
    // Coverage 0..255 of the output pixel (x, y) for the character drawn with its table origin
    // at (originX, originY) fine pixels of the output grid.
    int Coverage(int character, int divisor, int originX, int originY, int x, int y) const;
    // Advance of one character cell in fine pixels (glyph width plus spacing).
    static int FineAdvance() { return (5 + 1) * FINE; }

private:
    std::vector<unsigned char> fine[128];   // per character: 30 x 54
    int fineWidth, fineHeight;
};
