#include "tools/interface/FontBuilder.h"
#include <cstddef>
#include "tools/interface/GlyphRaster.h"
#include "tools/interface/GlyphTable.h"
#include "tools/interface/PictureWriter.h"

// Small: the crisp table, 7 x 11 cells. Medium: 1.5 times, 9 x 16 cells. Big: twice, 12 x 22.
const tagFontSpec INTERFACE_FONTS[3] = {
    {"Data/Art2D/Fonts/SmallFont.pcx", 7, 11, 0, 1, 1},
    {"Data/Art2D/Fonts/MediumFont.pcx", 9, 16, 4, 3, 5},
    {"Data/Art2D/Fonts/BigFont.pcx", 12, 22, 3, 3, 6},
};

std::vector<unsigned char> BuildFontPage(const tagFontSpec& spec, const CGlyphRaster& raster) {
    const int width = spec.cellWidth * 16, height = spec.cellHeight * 16;
    std::vector<unsigned char> page(static_cast<size_t>(width) * height, 0);
    for (int code = 32; code < 127; ++code) {
        const int cellX = (code % 16) * spec.cellWidth, cellY = (code / 16) * spec.cellHeight;
        for (int y = 0; y < spec.cellHeight; ++y) {
            for (int x = 0; x < spec.cellWidth; ++x) {
                int value;
                if (spec.divisor == 0)
                    value = GlyphPixel(code, x - spec.originX, y - spec.originY) ? 255 : 0;
                else
                    value = raster.Coverage(code, spec.divisor, spec.originX, spec.originY, x, y);
                page[static_cast<size_t>(cellY + y) * width + cellX + x] = static_cast<unsigned char>(value);
            }
        }
    }
    return page;
}

bool WriteFont(const std::string& gameFolder, const tagFontSpec& spec, const CGlyphRaster& raster) {
    unsigned char palette[768];
    for (int i = 0; i < 256; ++i) palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = static_cast<unsigned char>(i);
    return WritePcx8(gameFolder + "/" + spec.fileName, spec.cellWidth * 16, spec.cellHeight * 16,
                     BuildFontPage(spec, raster), palette);
}
