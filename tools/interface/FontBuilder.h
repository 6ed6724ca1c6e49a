#pragma once
#include <string>
#include <vector>

class CGlyphRaster;

// A font page of the interface: a 16 x 16 grid of character cells, character code =
// row * 16 + column, every cell cellWidth x cellHeight pixels. The page is an 8-bit picture
// whose palette is a grey ramp: a pixel's brightness is the glyph's coverage (0 empty,
// 255 solid), so the drawing layer takes the brightness as the text's opacity and tints
// it with the text colour. Codes without a glyph (below 32, 127 and up) are empty cells.
struct tagFontLayout {
    const char* fileName;   // below the game folder, e.g. "Data/Art2D/Fonts/SmallFont.pcx"
    int cellWidth, cellHeight;
    int divisor;            // 0: the table's crisp pixels; else smoothed at 6 / divisor times
    int originX, originY;   // glyph origin in the cell: pixels (crisp) or fine pixels (smoothed)
};

// The three interface fonts.
extern const tagFontLayout INTERFACE_FONTS[3];

// The page's pixels (coverage per pixel), 16 * cellWidth by 16 * cellHeight.
std::vector<unsigned char> BuildFontPage(const tagFontLayout& font, const CGlyphRaster& raster);

// Writes the page as PCX below the game folder; false on a write failure.
bool WriteFont(const std::string& gameFolder, const tagFontLayout& font, const CGlyphRaster& raster);
