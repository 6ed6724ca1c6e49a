/*
 * Turns 2-D drawing calls into entries of a list instead of pixels, and answers size questions
 * from the texture table and the stored video mode. The drawing methods fill a tagGrfxCall and
 * pass it to Record, the one place that heeds the recording switch and the size limit. Text
 * measuring and texture queries read the same table headers, so layout code gets sizes without a
 * window.
 */
#include "engine/backend/null/NullGrfx.h"
#include "engine/core/TextureTable.h"

namespace {
// Headless runs may last hours; keep the record bounded.
constexpr size_t MAX_RECORDED_CALLS = 200000;
}

// The longest line sets the width and the number of lines the height: with a 128 x 128 font the
// cell is 8 x 8, so "ab\ncde" measures 24 x 16. Empty or null text is 0 wide but still one line
// high, and a trailing newline adds a line. Bytes are counted, so a multi-byte character takes
// several cells.
void MeasureGridText(int font, const char* text, int* width, int* height) {
    int cellW = 8, cellH = 8;
    if (const tagTexture* t = CTextureTable::Get().FindHeader(font)) {
        // A side below 16 pixels would divide to a cell of 0, so the default of 8 stays.
        if (t->width >= 16) cellW = t->width / 16;
        if (t->height >= 16) cellH = t->height / 16;
    }
    int lines = 1, longest = 0, current = 0;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\n') { ++lines; current = 0; continue; }
        if (++current > longest) longest = current;
    }
    if (width) *width = longest * cellW;
    if (height) *height = lines * cellH;
}

void CNullGrfx::Record(const tagGrfxCall& call) {
    if (!recording) return;
    // Drops the older half in one go, since erasing from the front moves all that remains; one
    // call at a time would pay that on each record. Indices into calls taken earlier shift by
    // 100000 when this happens.
    if (calls.size() >= MAX_RECORDED_CALLS) calls.erase(calls.begin(), calls.begin() + MAX_RECORDED_CALLS / 2);
    calls.push_back(call);
}

void CNullGrfx::GetVideoMode(int* width, int* height, int* colourBits) {
    if (width) *width = videoWidth;
    if (height) *height = videoHeight;
    if (colourBits) *colourBits = videoBits;
}

void CNullGrfx::Blit2D(int texture, float x, float y, float width, float height, int alpha, int blend,
                       int r, int g, int b, int, const void*, int additive, int, int, int) {
    // The source rectangle stays at zero for this kind, and the unnamed parameters are not
    // recorded.
    tagGrfxCall c; c.kind = tagGrfxCall::BLIT;
    c.texture = texture; c.x = x; c.y = y; c.w = width; c.h = height;
    c.alpha = alpha; c.blend = blend; c.r = r; c.g = g; c.b = b; c.flag = additive;
    Record(c);
}

void CNullGrfx::Blit2DMapped(int texture, float x, float y, float width, float height,
                             float srcX0, float srcY0, float srcX1, float srcY1,
                             int mirrorX, int mirrorY, int alpha, int blend, int r, int g, int b) {
    tagGrfxCall c; c.kind = tagGrfxCall::BLIT_MAPPED;
    c.texture = texture; c.x = x; c.y = y; c.w = width; c.h = height;
    c.src[0] = srcX0; c.src[1] = srcY0; c.src[2] = srcX1; c.src[3] = srcY1;
    // Bit 0 holds mirrorX and bit 1 mirrorY, so both set gives 3. This relies on the arguments
    // being 0 or 1.
    c.alpha = alpha; c.blend = blend; c.r = r; c.g = g; c.b = b; c.flag = mirrorX | (mirrorY << 1);
    Record(c);
}

void CNullGrfx::DrawTextA(int font, float x, float y, int r, int g, int b, int alpha, const char* text) {
    tagGrfxCall c; c.kind = tagGrfxCall::TEXT;
    c.texture = font; c.x = x; c.y = y; c.r = r; c.g = g; c.b = b; c.alpha = alpha;
    // A std::string must not be built from a null pointer, so null text is recorded as empty.
    c.text = text ? text : "";
    Record(c);
}

void CNullGrfx::DrawTextFS(int font, float x, float y, int r, int g, int b, int alpha, const char* text) {
    tagGrfxCall c; c.kind = tagGrfxCall::TEXT_FS;
    c.texture = font; c.x = x; c.y = y; c.r = r; c.g = g; c.b = b; c.alpha = alpha;
    c.text = text ? text : "";
    Record(c);
}

void CNullGrfx::GetTextSize(int font, int* width, int* height, const char* text) { MeasureGridText(font, text, width, height); }

void CNullGrfx::GetTextSizeFS(int font, int* width, int* height, const char* text) { MeasureGridText(font, text, width, height); }

int CNullGrfx::GetTextureId(const char* fileName) { return CTextureTable::Get().FindByName(fileName); }

void GetTableTextureInfo(int texture, tagTextureInfo* info) {
    if (!info) return;
    *info = tagTextureInfo{};
    if (const tagTexture* t = CTextureTable::Get().FindHeader(texture)) {
        info->width = t->width;
        info->height = t->height;
        // Unlike MeasureGridText there is no fallback here: a picture narrower than 16 pixels
        // reports a cell width of 0.
        info->cellWidth = t->width / 16;
        info->cellHeight = t->height / 16;
    }
}

void CNullGrfx::GetTextureInfo(int texture, tagTextureInfo* info) { GetTableTextureInfo(texture, info); }

void CNullGrfx::GetTextureResolution(int texture, int* width, int* height) {
    tagTextureInfo info;
    GetTableTextureInfo(texture, &info);
    if (width) *width = info.width;
    if (height) *height = info.height;
}

void CNullGrfx::DrawLine(float x0, float y0, float x1, float y1, int r, int g, int b, int alpha) {
    tagGrfxCall c; c.kind = tagGrfxCall::LINE;
    // For a line, w and h hold the end point, not a size.
    c.x = x0; c.y = y0; c.w = x1; c.h = y1; c.r = r; c.g = g; c.b = b; c.alpha = alpha;
    Record(c);
}

void CNullGrfx::FillScreen(int a, int b, int red, int green, int blue) {
    tagGrfxCall c; c.kind = tagGrfxCall::FILL;
    // The first two arguments travel in flag and blend, which a reader of a FILL record must know.
    c.flag = a; c.blend = b; c.r = red; c.g = green; c.b = blue;
    Record(c);
}
