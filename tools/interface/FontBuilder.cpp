/*
 * Builds the interface font pages from the glyph shapes and writes them as 8-bit PCX files.
 * BuildFontPage fills one cell per character with coverage values, and WriteFont pairs that page
 * with a palette in which each index is its own grey level.
 */
#include "tools/interface/FontBuilder.h"
#include <cstddef>
#include "tools/interface/GlyphRaster.h"
#include "tools/interface/GlyphTable.h"
#include "tools/interface/PictureWriter.h"

// Small: the crisp table, 7 x 11 cells. Medium: 1.5 times, 9 x 16 cells. Big: twice, 12 x 22.
const tagFontLayout INTERFACE_FONTS[3] = {
    {"Data/Art2D/Fonts/SmallFont.pcx", 7, 11, 0, 1, 1},
    {"Data/Art2D/Fonts/MediumFont.pcx", 9, 16, 4, 3, 5},
    {"Data/Art2D/Fonts/BigFont.pcx", 12, 22, 3, 3, 6},
};

std::vector<unsigned char> BuildFontPage(const tagFontLayout& font, const CGlyphRaster& raster) {
    const int width = font.cellWidth * 16, height = font.cellHeight * 16;
    std::vector<unsigned char> page(static_cast<size_t>(width) * height, 0);
    for (int code = 32; code < 127; ++code) {
        // Code 65 falls in column 1, row 4, which in a 7 x 11 font starts at pixel (7, 44).
        const int cellX = (code % 16) * font.cellWidth, cellY = (code / 16) * font.cellHeight;
        for (int y = 0; y < font.cellHeight; ++y) {
            for (int x = 0; x < font.cellWidth; ++x) {
                int value;
                // Divisor 0 needs its own branch, since Coverage returns 0 for it. Here the origin
                // counts whole pixels; in the other branch it counts fine pixels.
                if (font.divisor == 0)
                    value = GlyphPixel(code, x - font.originX, y - font.originY) ? 255 : 0;
                else
                    value = raster.Coverage(code, font.divisor, font.originX, font.originY, x, y);
                page[static_cast<size_t>(cellY + y) * width + cellX + x] = static_cast<unsigned char>(value);
            }
        }
    }
    return page;
}

bool WriteFont(const std::string& gameFolder, const tagFontLayout& font, const CGlyphRaster& raster) {
    unsigned char palette[768];
    for (int i = 0; i < 256; ++i) palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = static_cast<unsigned char>(i);
    return WritePcx8(gameFolder + "/" + font.fileName, font.cellWidth * 16, font.cellHeight * 16,
                     BuildFontPage(font, raster), palette);
}
