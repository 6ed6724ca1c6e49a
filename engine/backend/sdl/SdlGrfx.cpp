/*
 * Turns blits, text, lines and fills into a CGlPage item with coloured vertices and passes both to
 * CSdlBackend::Draw2D, which keeps or draws them. Both blits end in Quad and the text-drawing
 * calls in DrawText; these, like lines and fills, take the inner drawing lock before they touch
 * the context. A null context in the lock means there is no window, and the call then draws
 * nothing. Picture sizes and serials come from the shared CTextureTable. The glyphs buffer is
 * reused from one text to the next, so it may be touched only under the lock.
 */
#include "engine/backend/sdl/SdlGrfx.h"
#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include "engine/core/TextureTable.h"
#include "engine/backend/null/NullGrfx.h"
#include "engine/backend/sdl/GlContext.h"
#include "engine/backend/sdl/SdlBackend.h"

namespace {
// Clamps instead of wrapping: 300 becomes 255, where a bare cast would give 44, and -5 becomes 0.
GLubyte Byte(int v) { return static_cast<GLubyte>(std::clamp(v, 0, 255)); }

// Which picture an id named when it was drawn: a kept page tells a new one from the old.
unsigned int Serial(int texture) {
    // A negative id means no picture; it and an id the table does not know both give serial 0.
    const tagTexture* t = texture >= 0 ? CTextureTable::Get().Find(texture) : nullptr;
    return t ? t->serial : 0;
}
}

void CSdlGrfx::GetVideoMode(int* width, int* height, int* colourBits) {
    if (width) *width = backend.GetVideoWidth();
    if (height) *height = backend.GetVideoHeight();
    if (colourBits) *colourBits = backend.GetColourBits();
}

void CSdlGrfx::Quad(int texture, float x, float y, float w, float h, float u0, float v0, float u1, float v1,
                    int r, int g, int b, int alpha, int additive) {
    // Taken before BindTexture, which needs the context current in this thread, and held through
    // Draw2D, which expects the lock.
    CSdlBackend::CDrawLock lock(backend, CSdlBackend::CDrawLock::INNER);
    if (!lock.context) return;
    // A picture that cannot be had draws nothing (uploaded here, drawn with its batch).
    if (texture >= 0 && !lock.context->BindTexture(texture)) return;
    // Blended at no strength it leaves every pixel as it was: a fade at rest, say.
    if (Byte(alpha) == 0) return;
    const GLubyte c[4] = {Byte(r), Byte(g), Byte(b), Byte(alpha)};
    // Corners run round the rectangle from the top left, with y growing downwards; DrawText builds
    // its glyphs in the same order.
    const CGlContext::tag2DVertex quad[4] = {{x, y, u0, v0, {c[0], c[1], c[2], c[3]}},
                                             {x + w, y, u1, v0, {c[0], c[1], c[2], c[3]}},
                                             {x + w, y + h, u1, v1, {c[0], c[1], c[2], c[3]}},
                                             {x, y + h, u0, v1, {c[0], c[1], c[2], c[3]}}};
    CGlPage::tagItem item;
    item.texture = texture;
    item.serial = Serial(texture);
    // Additive wins over everything and gives 2. Otherwise 0 needs both full alpha and an opaque
    // picture: alpha 255 on an opaque texture gives 0, while alpha 254, or a plain rectangle even
    // at 255, gives 1.
    item.blend = additive ? 2 : (alpha >= 255 && texture >= 0 && lock.context->IsOpaque(texture) ? 0 : 1);
    backend.Draw2D(item, quad, 4);
}

void CSdlGrfx::Blit2D(int texture, float x, float y, float width, float height, int alpha, int,
                      int r, int g, int b, int, const void*, int additive, int, int, int) {
    // Plain rectangles blend too: the black fades pass their alpha as the only difference.
    Quad(texture < 0 ? -1 : texture, x, y, width, height, 0, 0, 1, 1, r, g, b, alpha, additive);
}

void CSdlGrfx::Blit2DMapped(int texture, float x, float y, float width, float height,
                            float srcX0, float srcY0, float srcX1, float srcY1,
                            int mirrorX, int mirrorY, int alpha, int, int r, int g, int b) {
    // Without a picture there is nothing to crop or mirror, so the source rectangle and mirror
    // flags are ignored.
    if (texture < 0) { Quad(-1, x, y, width, height, 0, 0, 1, 1, r, g, b, alpha, 0); return; }
    const tagTexture* t = CTextureTable::Get().Find(texture);
    // Guards the divisions by width and height below.
    if (!t || t->width <= 0 || t->height <= 0) return;
    const float tw = static_cast<float>(t->width), th = static_cast<float>(t->height);
    // -1 stands for the picture's full extent in that coordinate.
    const float x0 = srcX0 < 0 ? 0 : srcX0, y0 = srcY0 < 0 ? 0 : srcY0;
    // Any negative value counts as absent, but 0 is taken literally: srcX1 of 0 does not mean the
    // full width.
    const float x1 = srcX1 < 0 ? tw : srcX1, y1 = srcY1 < 0 ? th : srcY1;
    // Pixels become fractions of the picture: on one 256 wide, srcX0 64 and srcX1 128 give u from
    // 0.25 to 0.5. Mirroring swaps the two ends, so the same part is drawn from 0.5 to 0.25.
    float u0 = x0 / tw, u1 = x1 / tw, v0 = y0 / th, v1 = y1 / th;
    if (mirrorX) std::swap(u0, u1);
    if (mirrorY) std::swap(v0, v1);
    Quad(texture, x, y, width, height, u0, v0, u1, v1, r, g, b, alpha, 0);
}

void CSdlGrfx::DrawText(int font, float x, float y, int r, int g, int b, int alpha, const char* text, int asFont) {
    if (!text || !*text) return;
    const tagTexture* t = CTextureTable::Get().Find(font);
    // Under 16 pixels the integer division below would make cells of size 0.
    if (!t || t->width < 16 || t->height < 16) return;
    CSdlBackend::CDrawLock lock(backend, CSdlBackend::CDrawLock::INNER);
    if (!lock.context) return;
    if (!lock.context->BindTexture(font, 0, asFont)) return;
    if (Byte(alpha) == 0) return;
    // Integer division keeps cells whole pixels: a font picture 260 wide has 16-pixel cells, and
    // its last 4 columns are never drawn.
    const float cellW = static_cast<float>(t->width / 16), cellH = static_cast<float>(t->height / 16);
    // An outline page's cells are a pixel larger on every side, and 16 to a row.
    const float grow = asFont > CGlContext::FONT_OUTLINE ? 1.0f : 0.0f;
    // The outline page is divided evenly, so its step is 1/16 whatever its pixel size; the plain
    // page steps by the whole-pixel cell.
    const float du = grow > 0 ? 1.0f / 16 : cellW / t->width, dv = grow > 0 ? 1.0f / 16 : cellH / t->height;
    int lineHeight = 0;
    MeasureGridText(font, "", nullptr, &lineHeight);
    const GLubyte c[4] = {Byte(r), Byte(g), Byte(b), Byte(alpha)};
    // Whole pixels keep the glyphs sharp.
    const float left = std::round(x);
    float penX = left, penY = std::round(y);
    char one[2] = {0, 0};
    glyphs.clear();
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') { penX = left; penY += static_cast<float>(lineHeight); continue; }
        // Unsigned, because a character above 127 could otherwise be negative and point outside
        // the grid.
        const unsigned char code = static_cast<unsigned char>(*p);
        one[0] = *p;
        int advance = 0;
        MeasureGridText(font, one, &advance, nullptr);
        if (code != ' ') {
            // The code picks column and row: 'A' is 65, so column 1 and row 4.
            const float u = (code % 16) * du, v = (code / 16) * dv;
            // An outline glyph is 2 pixels wider and higher than its cell, but the advance is
            // unchanged, so neighbouring quads may overlap.
            const float x0 = penX - grow, y0 = penY - grow, x1 = penX + cellW + grow, y1 = penY + cellH + grow;
            const CGlContext::tag2DVertex quad[4] = {{x0, y0, u, v, {c[0], c[1], c[2], c[3]}},
                                                     {x1, y0, u + du, v, {c[0], c[1], c[2], c[3]}},
                                                     {x1, y1, u + du, v + dv, {c[0], c[1], c[2], c[3]}},
                                                     {x0, y1, u, v + dv, {c[0], c[1], c[2], c[3]}}};
            glyphs.insert(glyphs.end(), quad, quad + 4);
        }
        penX += static_cast<float>(advance);
    }
    // A text of nothing but spaces and newlines leaves no quads to draw.
    if (glyphs.empty()) return;
    // A text is one item of the page.
    CGlPage::tagItem item;
    item.texture = font;
    item.serial = Serial(font);
    item.asFont = asFont;
    item.blend = 1;
    backend.Draw2D(item, glyphs.data(), static_cast<int>(glyphs.size()));
}

// One blend of the font's outline page at full strength stands for the nine copies.
void CSdlGrfx::DrawTextOutline(int font, float x, float y, int r, int g, int b, int alpha, const char* text) {
    // The strength travels in asFont, not in the vertices: alpha 128 asks for FONT_OUTLINE + 128.
    // Zero must stop here, since DrawText treats only values above FONT_OUTLINE as an outline
    // page.
    if (Byte(alpha) == 0) return;
    DrawText(font, x, y, r, g, b, 255, text, CGlContext::FONT_OUTLINE + Byte(alpha));
}

void CSdlGrfx::DrawTextA(int font, float x, float y, int r, int g, int b, int alpha, const char* text) {
    DrawText(font, x, y, r, g, b, alpha, text);
}

void CSdlGrfx::DrawTextFS(int font, float x, float y, int r, int g, int b, int alpha, const char* text) {
    DrawText(font, x, y, r, g, b, alpha, text);
}

void CSdlGrfx::GetTextSize(int font, int* width, int* height, const char* text) { MeasureGridText(font, text, width, height); }

void CSdlGrfx::GetTextSizeFS(int font, int* width, int* height, const char* text) { MeasureGridText(font, text, width, height); }

int CSdlGrfx::GetTextureId(const char* fileName) { return CTextureTable::Get().FindByName(fileName); }

void CSdlGrfx::GetTextureInfo(int texture, tagTextureInfo* info) { GetTableTextureInfo(texture, info); }

void CSdlGrfx::GetTextureResolution(int texture, int* width, int* height) {
    tagTextureInfo info;
    GetTableTextureInfo(texture, &info);
    if (width) *width = info.width;
    if (height) *height = info.height;
}

void CSdlGrfx::DrawLine(float x0, float y0, float x1, float y1, int r, int g, int b, int alpha) {
    CSdlBackend::CDrawLock lock(backend, CSdlBackend::CDrawLock::INNER);
    if (!lock.context) return;
    const CGlContext::tag2DVertex ends[2] = {{x0, y0, 0, 0, {Byte(r), Byte(g), Byte(b), Byte(alpha)}},
                                             {x1, y1, 0, 0, {Byte(r), Byte(g), Byte(b), Byte(alpha)}}};
    CGlPage::tagItem item;
    item.kind = CGlPage::ITEM_LINE;
    backend.Draw2D(item, ends, 2);
}

void CSdlGrfx::FillScreen(int, int, int red, int green, int blue) {
    CSdlBackend::CDrawLock lock(backend, CSdlBackend::CDrawLock::INNER);
    if (!lock.context) return;
    // A fill needs no corners; its single vertex just carries the colour, at full alpha.
    const CGlContext::tag2DVertex colour = {0, 0, 0, 0, {Byte(red), Byte(green), Byte(blue), 255}};
    CGlPage::tagItem item;
    item.kind = CGlPage::ITEM_FILL;
    backend.Draw2D(item, &colour, 1);
}

void CSdlGrfx::SetGamma(float value) { gamma = std::clamp(value, 0.0f, 1.0f); }
