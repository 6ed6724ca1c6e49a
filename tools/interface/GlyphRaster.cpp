/*
 * Enlarges each table glyph once, at construction, into a smoothed image of 0 and 1 values, then
 * answers coverage queries by counting set fine pixels. The two scalers only copy neighbouring
 * values and never blend them, so grey levels arise solely from the counting in Coverage.
 */
#include "tools/interface/GlyphRaster.h"
#include <cstddef>
#include "tools/interface/GlyphTable.h"

namespace {

using Image = std::vector<unsigned char>;

// Reads outside the image give 0, so the scalers treat the surroundings of a glyph as empty.
unsigned char At(const Image& image, int width, int height, int x, int y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return image[static_cast<size_t>(y) * width + x];
}

Image Scale2x(const Image& in, int width, int height) {
    Image out(static_cast<size_t>(width) * height * 4, 0);
    const int ow = width * 2;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char p = At(in, width, height, x, y);
            const unsigned char a = At(in, width, height, x, y - 1), b = At(in, width, height, x + 1, y);
            const unsigned char c = At(in, width, height, x - 1, y), d = At(in, width, height, x, y + 1);
            // A quarter takes its neighbours' value when the two sides meeting at that corner
            // agree and the other sides differ from them. If top and left are set while the pixel,
            // right and bottom are clear, only the top-left quarter becomes set, which fills the
            // notch of a diagonal.
            out[(2 * y) * ow + 2 * x] = (c == a && c != d && a != b) ? a : p;
            out[(2 * y) * ow + 2 * x + 1] = (a == b && a != c && b != d) ? b : p;
            out[(2 * y + 1) * ow + 2 * x] = (d == c && d != b && c != a) ? c : p;
            out[(2 * y + 1) * ow + 2 * x + 1] = (b == d && b != a && d != c) ? d : p;
        }
    }
    return out;
}

Image Scale3x(const Image& in, int width, int height) {
    Image out(static_cast<size_t>(width) * height * 9, 0);
    const int ow = width * 3;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char A = At(in, width, height, x - 1, y - 1), B = At(in, width, height, x, y - 1),
                                C = At(in, width, height, x + 1, y - 1), D = At(in, width, height, x - 1, y),
                                E = At(in, width, height, x, y), F = At(in, width, height, x + 1, y),
                                G = At(in, width, height, x - 1, y + 1), H = At(in, width, height, x, y + 1),
                                I = At(in, width, height, x + 1, y + 1);
            unsigned char e[9];
            // Corners follow the same rule as in Scale2x. The middle of a side changes only if a
            // neighbouring corner does and the diagonal neighbour at the side's other end differs
            // from the centre; the centre itself is kept.
            e[0] = (D == B && B != F && D != H) ? D : E;
            e[1] = ((D == B && B != F && D != H && E != C) || (B == F && B != D && F != H && E != A)) ? B : E;
            e[2] = (B == F && B != D && F != H) ? F : E;
            e[3] = ((D == B && B != F && D != H && E != G) || (D == H && D != B && H != F && E != A)) ? D : E;
            e[4] = E;
            e[5] = ((B == F && B != D && F != H && E != I) || (H == F && D != H && B != F && E != C)) ? F : E;
            e[6] = (D == H && D != B && H != F) ? D : E;
            e[7] = ((D == H && D != B && H != F && E != I) || (H == F && D != H && B != F && E != G)) ? H : E;
            e[8] = (H == F && D != H && B != F) ? F : E;
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) out[(3 * y + j) * ow + 3 * x + i] = e[j * 3 + i];
        }
    }
    return out;
}

}  // namespace

CGlyphRaster::CGlyphRaster() : fineWidth(GLYPH_COLUMNS * FINE), fineHeight(GLYPH_ROWS * FINE) {
    for (int c = 32; c < 127; ++c) {
        Image base(GLYPH_COLUMNS * GLYPH_ROWS, 0);
        for (int row = 0; row < GLYPH_ROWS; ++row)
            for (int column = 0; column < GLYPH_COLUMNS; ++column)
                base[row * GLYPH_COLUMNS + column] = static_cast<unsigned char>(GlyphPixel(c, column, row));
        // The sizes passed to Scale3x must be those Scale2x produced: 5 x 9 becomes 10 x 18, then
        // 30 x 54, matching fineWidth and fineHeight.
        fine[c] = Scale3x(Scale2x(base, GLYPH_COLUMNS, GLYPH_ROWS), GLYPH_COLUMNS * 2, GLYPH_ROWS * 2);
    }
}

int CGlyphRaster::Coverage(int character, int divisor, int originX, int originY, int x, int y) const {
    // This range matches the glyphs built in the constructor and also keeps the index within the
    // array.
    if (character < 32 || character >= 127 || divisor <= 0) return 0;
    const Image& image = fine[character];
    if (image.empty()) return 0;
    int set = 0;
    for (int j = 0; j < divisor; ++j) {
        // Maps the output pixel back into the glyph: at divisor 3 and origin 3, row 4 reads fine
        // rows 9 to 11. Rows outside the glyph count as empty but still weigh in the divisor.
        const int fy = y * divisor + j - originY;
        if (fy < 0 || fy >= fineHeight) continue;
        for (int i = 0; i < divisor; ++i) {
            const int fx = x * divisor + i - originX;
            if (fx < 0 || fx >= fineWidth) continue;
            set += image[static_cast<size_t>(fy) * fineWidth + fx];
        }
    }
    // Adding half the sample count rounds to nearest: at divisor 2, two set samples give (510 + 2)
    // / 4 = 128, and all four give 255.
    return (set * 255 + divisor * divisor / 2) / (divisor * divisor);
}
