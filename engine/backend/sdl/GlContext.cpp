// Turns pictures of the texture table into GL textures and draws 2-D quads from them in batches.
// Queue2D gathers quads while texture id, page code and blending stay the same; Flush2D then has
// BindEntry find or upload the texture and issues one draw. Uploaded textures are kept by id and
// page code, and each remembers the table serial and the mode serial it was made under, so a
// mismatch at the next bind replaces it. Font pages and their outlines can share one texture,
// which lets text and outline stay in one batch. ApplyGamma flushes the queue before it reworks
// the finished picture.
#define GL_GLEXT_PROTOTYPES 1
#include "engine/backend/sdl/GlContext.h"
#include <GL/gl.h>
#include <GL/glext.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <vector>
#include "engine/core/TextureTable.h"

CGlContext::CGlContext(void* sdlContext) : handle(sdlContext) {
    // Counting starts at 0 and is raised before use, so the first context gets serial 1. The
    // counter is atomic so that contexts made on different threads still get different serials.
    static std::atomic<unsigned int> made{0};
    serial = ++made;
}

CGlContext::~CGlContext() {
    for (auto& [id, e] : textures) glDeleteTextures(1, &e.name);
    // What is left in the set are the buffers NewBuffer handed out and DeleteBuffer has not taken
    // back.
    for (unsigned int b : buffers) glDeleteBuffers(1, &b);
    if (gammaTexture) glDeleteTextures(1, &gammaTexture);
    if (gammaProgram) glDeleteProgram(gammaProgram);
    if (enlargedSampler) glDeleteSamplers(1, &enlargedSampler);
    if (exactSampler) glDeleteSamplers(1, &exactSampler);
}

// Outline alphas are capped at 255, so codes end at 511 and cannot run into the pair codes above
// FONT_PAIR: 300 stays 300, while 600 becomes 511. Any other non-zero value, 256 included, means
// the plain font page, code 1.
int CGlContext::PageCode(int asFont) {
    if (asFont > FONT_OUTLINE) return FONT_OUTLINE + std::min(asFont - FONT_OUTLINE, 255);
    return asFont ? 1 : 0;
}

// Outline and text of a font must arrive at the same code to share a batch. Outline code 384
// (alpha 128) gives 640, and the text code 1 with lastAlpha 128 gives 640 too. The clamp to at
// least 1 matters because BindEntry takes only codes above FONT_PAIR for pairs.
int CGlContext::PairCode(int textureId, int code, int lastAlpha) {
    if (code <= 0 || textureMode.compressed) return 0;
    const tagTexture* t = CTextureTable::Get().FindHeader(textureId);
    if (!t || t->width < 16 || t->height < 16) return 0;
    const tagFontPair layout = FontPairLayout(t->width, t->height);
    int fw = 0, fh = 0;
    FittedSize(layout.width, layout.height, &fw, &fh);
    // A pair that would be halved is refused, since the layout's offsets and the one-texel rings
    // hold only at full size. With a 256 x 256 page the pair is 288 x 546, so a limit of 1024
    // allows it and a limit of 512 does not.
    if (fw != layout.width || fh != layout.height) return 0;
    return FONT_PAIR + (code > FONT_OUTLINE ? code - FONT_OUTLINE : std::clamp(lastAlpha, 1, 255));
}

// A font may come back as its pair texture, in which the page fills only the top left part, so
// coordinates meant for the page alone must be scaled as Queue2D does. A font with no outline
// recorded yet uses the pair for alpha 255.
unsigned int CGlContext::BindTexture(int textureId, int repeat, int asFont) {
    int code = PageCode(asFont);
    if (code) {
        auto last = fontAlpha.find(textureId);
        if (const int pair = PairCode(textureId, code, last != fontAlpha.end() ? last->second : 255)) code = pair;
    }
    return BindEntry(textureId, repeat, code);
}

// For a 256 x 256 page each cell is 16 pixels and grows to 18, so the outline page is 288 x 288.
// It starts at row 258, and the whole is 288 wide and 258 + 288 = 546 high.
CGlContext::tagFontPair CGlContext::FontPairLayout(int pageWidth, int pageHeight) {
    tagFontPair l;
    l.pageWidth = pageWidth;
    l.pageHeight = pageHeight;
    l.outlineWidth = (pageWidth / 16 + 2) * 16;
    l.outlineHeight = (pageHeight / 16 + 2) * 16;
    // The two rows between are one ring row for each region: row pageHeight repeats the page's
    // last row, and the row after it repeats the outline's first.
    l.outlineTop = pageHeight + 2;
    l.width = std::max(pageWidth + 1, l.outlineWidth);
    l.height = l.outlineTop + l.outlineHeight;
    return l;
}

std::vector<unsigned char> CGlContext::FontPair(const unsigned char* page, const unsigned char* outline, const tagFontPair& l) {
    std::vector<unsigned char> out(static_cast<size_t>(l.width) * l.height * 4, 0);
    // Each region and the ring round it, the ring clamped to the region's edge.
    auto place = [&](const unsigned char* src, int w, int h, int top) {
        // The ring is cut off where it would leave the texture. In the 256 x 256 example the page
        // fills rows 0 to 256 and columns 0 to 256, and the outline fills rows 257 to 545, so
        // neither overwrites the other.
        for (int y = std::max(top - 1, 0); y <= std::min(top + h, l.height - 1); ++y)
            for (int x = 0; x <= std::min(w, l.width - 1); ++x) {
                const int sx = std::min(x, w - 1), sy = std::clamp(y - top, 0, h - 1);
                std::copy_n(src + (static_cast<size_t>(sy) * w + sx) * 4, 4, &out[(static_cast<size_t>(y) * l.width + x) * 4]);
            }
    };
    place(page, l.pageWidth, l.pageHeight, 0);
    place(outline, l.outlineWidth, l.outlineHeight, l.outlineTop);
    return out;
}

// Expects a finished code, not the asFont of callers. A missing or outdated entry is uploaded
// afresh, and on success the texture is left bound to GL_TEXTURE_2D. Returns 0 when the table has
// no such id or its pixels are too few for its size.
unsigned int CGlContext::BindEntry(int textureId, int repeat, int code) {
    CTextureTable& table = CTextureTable::Get();
    tagTexture* t = table.FindMutable(textureId);
    if (!t) return 0;
    // Code 640 is a pair with outline alpha 128, code 384 the outline page alone at 128, and code
    // 1 the page with no outline, so outlineAlpha stays 0.
    const bool pair = code > FONT_PAIR, asFont = code > 0;
    const int outlineAlpha = pair ? code - FONT_PAIR : (code > FONT_OUTLINE ? code - FONT_OUTLINE : 0);
    const long long key = Key(textureId, code);
    auto it = textures.find(key);
    if (it != textures.end() && (it->second.serial != t->serial || it->second.sourceWidth != t->width || it->second.sourceHeight != t->height ||
                                 it->second.modeSerial != modeSerial)) {
        // The id now names another picture, or pictures are kept another way.
        glDeleteTextures(1, &it->second.name);
        textures.erase(it);
        it = textures.end();
    }
    if (it == textures.end()) {
        // Held until the upload is done, because the table's pixels are read all the way through
        // it.
        std::lock_guard<std::mutex> lock(table.Lock());
        // This leaves before a GL name is generated, so a picture without enough pixels costs no
        // texture and is tried again at the next bind.
        if (t->width <= 0 || t->height <= 0 || t->rgba.size() < static_cast<size_t>(t->width) * t->height * 4) return 0;
        tagEntry e;
        e.serial = t->serial;
        e.width = e.sourceWidth = t->width;
        e.height = e.sourceHeight = t->height;
        e.modeSerial = modeSerial;
        e.opaque = 1;
        glGenTextures(1, &e.name);
        glBindTexture(GL_TEXTURE_2D, e.name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        SetFilter();
        const size_t bytes = static_cast<size_t>(t->width) * t->height * 4;
        bool opaque = true;
        for (size_t i = 3; i < bytes && opaque; i += 4) opaque = t->rgba[i] == 255;
        // Font pages never count as opaque, even when every source alpha is 255: their brightness
        // becomes alpha, so they have to be blended.
        e.opaque = opaque && !asFont;
        const unsigned char* pixels = t->rgba.data();
        std::vector<unsigned char> coverage, outline;
        // A page without transparency gets its brightest channel as alpha under white, so a pixel
        // of 90, 90, 90, 255 turns into 255, 255, 255, 90. An outline page alone needs no such
        // copy, since OutlinePage reads the brightness itself.
        if (opaque && (code == 1 || pair)) {
            coverage.resize(bytes);
            for (size_t i = 0; i < bytes; i += 4) {
                coverage[i] = coverage[i + 1] = coverage[i + 2] = 255;
                coverage[i + 3] = std::max({t->rgba[i], t->rgba[i + 1], t->rgba[i + 2]});
            }
        }
        if (outlineAlpha) outline = OutlinePage(pixels, t->width, t->height, opaque, outlineAlpha, &e.width, &e.height);
        if (pair) {
            const tagFontPair layout = FontPairLayout(t->width, t->height);
            // FontPair reads the outline page and returns a new vector, which then takes the
            // outline's place; from here on `outline` holds the joined page.
            outline = FontPair(coverage.empty() ? pixels : coverage.data(), outline.data(), layout);
            e.width = layout.width;
            e.height = layout.height;
            // A font's pairs of fades' alphas are let go but for the last few.
            std::vector<int>& made = fontPairs[textureId];
            // Taking the alpha out first and adding it at the end makes it the newest. The loop
            // then trims the list to seven so that the new pair is the eighth, which bounds the
            // textures a long fade can pile up.
            made.erase(std::remove(made.begin(), made.end(), outlineAlpha), made.end());
            for (size_t i = 0; made.size() >= 8 && i < made.size();) {
                const long long old = Key(textureId, FONT_PAIR + made[i]);
                // The pair the waiting quads are to be drawn with is passed over, and the next
                // oldest goes instead.
                if (!pending2D.empty() && Key(pendingTexture, pendingFont) == old) { ++i; continue; }
                // Sweep or a replaced entry may already have removed the texture; then only the
                // alpha leaves the list.
                if (auto o = textures.find(old); o != textures.end()) {
                    glDeleteTextures(1, &o->second.name);
                    textures.erase(o);
                }
                made.erase(made.begin() + static_cast<long>(i));
            }
            made.push_back(outlineAlpha);
        }
        if (!outline.empty()) pixels = outline.data();
        else if (!coverage.empty()) pixels = coverage.data();
        // Halved (each pixel the mean of four) until it fits the size limit.
        int w = e.width, h = e.height, fw = w, fh = h;
        FittedSize(w, h, &fw, &fh);
        std::vector<unsigned char> smaller;
        while (w > fw || h > fh) {
            const int nw = std::max(1, w > fw ? w / 2 : w), nh = std::max(1, h > fh ? h / 2 : h);
            // After the first round `pixels` points into `smaller`. That works because Halved
            // fills a new vector before the old one is replaced, but `pixels` has to be pointed at
            // the new data at once.
            smaller = Halved(pixels, w, h, nw, nh);
            pixels = smaller.data();
            w = nw;
            h = nh;
        }
        // Compression overrides the bit depth. The entry keeps the size from before the halving,
        // so whoever needs the uploaded size must put it through FittedSize again.
        GLenum format = textureMode.bits == 16 ? GL_RGBA4 : GL_RGBA8;
        if (textureMode.compressed) format = GL_COMPRESSED_RGBA;
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        // The smaller levels made here, not by the driver: the software renderer draws them in
        // passes of its own into the texture, and a draw that samples a texture its past passes
        // drew into waits for all the drawing before it, frame after frame.
        if (textureMode.mipmaps)
            for (int level = 1; w > 1 || h > 1; ++level) {
                // The chain has to run down to 1 x 1, or GL treats the texture as incomplete under
                // a mipmapped filter. An 8 x 2 picture gives 4 x 1, 2 x 1 and 1 x 1.
                const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
                smaller = Halved(pixels, w, h, nw, nh);
                pixels = smaller.data();
                w = nw;
                h = nh;
                glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(format), w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
            }
        t->uploaded = 1;
        it = textures.emplace(key, e).first;
    } else {
        glBindTexture(GL_TEXTURE_2D, it->second.name);
    }
    // Wrapping belongs to the texture object, so it is set only when the wish changes. A new entry
    // starts at -1, which differs from both 0 and 1 and so sets it on the first bind.
    if (it->second.repeat != repeat) {
        const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        it->second.repeat = repeat;
    }
    return it->second.name;
}

// Each target side must be the source side or its half. An odd last row or column is dropped when
// halving: a width of 5 becomes 2, made from columns 0-1 and 2-3.
std::vector<unsigned char> CGlContext::Halved(const unsigned char* pixels, int w, int h, int nw, int nh) {
    std::vector<unsigned char> out(static_cast<size_t>(nw) * nh * 4);
    // A row at a time from its two source rows: every picture's levels are made on upload.
    const int dx = nw < w ? 1 : 0, dy = nh < h ? 1 : 0;
    for (int y = 0; y < nh; ++y) {
        // On a side that is not halved both source rows are the same one, so it counts twice and
        // the division by four still holds. Values 10 and 11 then give (10 + 11 + 10 + 11 + 2) / 4
        // = 11.
        const int y0 = y << dy, y1 = std::min(y0 + dy, h - 1);
        const unsigned char* top = pixels + static_cast<size_t>(y0) * w * 4;
        const unsigned char* bottom = pixels + static_cast<size_t>(y1) * w * 4;
        unsigned char* row = out.data() + static_cast<size_t>(y) * nw * 4;
        for (int x = 0; x < nw; ++x) {
            const int a = (x << dx) * 4, b = std::min((x << dx) + dx, w - 1) * 4;
            for (int k = 0; k < 4; ++k)
                row[x * 4 + k] = static_cast<unsigned char>((top[a + k] + top[b + k] + bottom[a + k] + bottom[b + k] + 2) / 4);
        }
    }
    return out;
}

// Works cell by cell: each output pixel multiplies together what the nine shifted copies of the
// glyph leave uncovered, and the rest becomes its alpha. With alpha 128, one fully covered glyph
// pixel gives 128, and two give 255 x (1 - (127/255)²), rounded to 192.
std::vector<unsigned char> CGlContext::OutlinePage(const unsigned char* rgba, int width, int height, bool opaque, int alpha, int* outWidth,
                                                   int* outHeight) {
    const int cw = width / 16, ch = height / 16, gw = cw + 2, gh = ch + 2;
    *outWidth = gw * 16;
    *outHeight = gh * 16;
    // Everything starts as 255 and only the alpha byte is written later, which keeps the page
    // white.
    std::vector<unsigned char> out(static_cast<size_t>(*outWidth) * *outHeight * 4, 255);
    // What one copy leaves of what lay under it, by coverage: the blend's alpha is rounded to
    // a byte (coverage times alpha) before it blends.
    double keep[256];
    for (int c = 0; c < 256; ++c) keep[c] = 1.0 - std::round(c * alpha / 255.0) / 255.0;
    auto coverage = [&](int x, int y) {
        const unsigned char* p = rgba + (static_cast<size_t>(y) * width + x) * 4;
        return opaque ? std::max({p[0], p[1], p[2]}) : p[3];
    };
    for (int cell = 0; cell < 256; ++cell) {
        // Source and target cells have different sizes. With 16 x 16 cells, cell 17 is read from
        // (16, 16) and written to (18, 18).
        const int sx = (cell % 16) * cw, sy = (cell / 16) * ch, dx = (cell % 16) * gw, dy = (cell / 16) * gh;
        for (int v = 0; v < gh; ++v)
            for (int u = 0; u < gw; ++u) {
                double left = 1.0;
                // The copy drawn i, j from the text holds glyph pixel (u - 1 - i, v - 1 - j) here.
                for (int i = -1; i <= 1; ++i)
                    for (int j = -1; j <= 1; ++j) {
                        // Pixels outside the glyph's own cell are skipped, so a neighbouring glyph
                        // never adds to this outline. In the leftmost column, u = 0, only the copy
                        // with i = -1 falls inside.
                        const int gx = u - 1 - i, gy = v - 1 - j;
                        if (gx >= 0 && gx < cw && gy >= 0 && gy < ch) left *= keep[coverage(sx + gx, sy + gy)];
                    }
                out[(static_cast<size_t>(dy + v) * *outWidth + dx + u) * 4 + 3] = static_cast<unsigned char>(std::lround(255.0 * (1.0 - left)));
            }
    }
    return out;
}

void CGlContext::FittedSize(int width, int height, int* outWidth, int* outHeight) const {
    // The limit is at least 1 because a side stops shrinking at 1; a limit of 0 would never be
    // reached. The sides are halved separately, so with limit 1024 a 2048 x 256 picture becomes
    // 1024 x 256.
    const int limit = std::max(textureMode.maxSize, 1);
    while (width > limit) width = std::max(1, width / 2);
    while (height > limit) height = std::max(1, height / 2);
    *outWidth = width;
    *outHeight = height;
}

// Magnifying has no mipmapped variants in GL, so mipmaps and trilinear affect only the minifying
// filter.
void CGlContext::SetFilter() const {
    const int linear = textureMode.filter > 0;
    const int trilinear = textureMode.filter >= 2 || (textureMode.filter == 1 && textureMode.trilinear);
    GLint min = linear ? GL_LINEAR : GL_NEAREST;
    if (textureMode.mipmaps) min = linear ? (trilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST) : GL_NEAREST_MIPMAP_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
}

void CGlContext::SetTextureMode(const tagTextureMode& next) {
    tagTextureMode m = next;
    m.filter = std::clamp(m.filter, 0, 2);
    m.mipmaps = m.mipmaps ? 1 : 0;
    m.trilinear = m.trilinear ? 1 : 0;
    m.bits = m.bits == 16 ? 16 : 32;
    m.compressed = m.compressed ? 1 : 0;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // The driver's own limit caps the size; if the query yields nothing, 65536 does.
    m.maxSize = std::clamp(m.maxSize, 1, largest > 0 ? static_cast<int>(largest) : 1 << 16);
    // Size, depth, compression and mipmaps change what is uploaded; the filter only the sampling.
    const bool upload = m.maxSize != textureMode.maxSize || m.bits != textureMode.bits || m.compressed != textureMode.compressed ||
                        m.mipmaps != textureMode.mipmaps;
    textureMode = m;
    // Nothing is uploaded here. The raised serial makes BindEntry replace each texture when it is
    // next bound, and that upload sets the new filter as well, so the loop below can be skipped.
    if (upload) {
        ++modeSerial;
        return;
    }
    for (auto& [id, e] : textures) {
        glBindTexture(GL_TEXTURE_2D, e.name);
        SetFilter();
    }
}

// The target is left unbound, which matters to Flush2D: with an array buffer bound, its vertex
// pointers would be taken as offsets into that buffer. Returns 0 when GL gives no name.
unsigned int CGlContext::NewBuffer(unsigned int target, const void* data, long long bytes, bool updated) {
    GLuint name = 0;
    glGenBuffers(1, &name);
    if (!name) return 0;
    glBindBuffer(target, name);
    // Mesa words a performance warning at every update of a buffer declared static after its
    // first few: one that is updated says so.
    glBufferData(target, static_cast<GLsizeiptr>(bytes), data, updated ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    glBindBuffer(target, 0);
    buffers.insert(name);
    return name;
}

void CGlContext::DeleteBuffer(unsigned int& name) {
    if (!name) return;
    // A name this context does not have on record, for example one from before Abandon, is not
    // passed to GL; the caller's variable is cleared either way.
    if (buffers.erase(name)) glDeleteBuffers(1, &name);
    name = 0;
}

// False for a picture not uploaded yet and for any font code, so the answer can be used to turn
// blending off.
bool CGlContext::IsOpaque(int textureId, int asFont) const {
    auto it = textures.find(Key(textureId, PageCode(asFont)));
    return it != textures.end() && it->second.opaque;
}

// Expects corners 0 to 1 to run along the width and 1 to 2 along the height. A 64-texel picture
// drawn 64 pixels wide is exact at scale 1 if its corner falls on whole pixels and texels,
// enlarged at scale 2, and shrunk when drawn 32 wide. Shrinking along one side is enough.
int CGlContext::Sampling(const tag2DVertex quad[4], int tw, int th) const {
    // Texels against screen pixels along both edges of the quad.
    const float texelsX = std::fabs(quad[1].u - quad[0].u) * tw, pixelsX = std::fabs(quad[1].x - quad[0].x) * mapScale;
    const float texelsY = std::fabs(quad[2].v - quad[1].v) * th, pixelsY = std::fabs(quad[2].y - quad[1].y) * mapScale;
    auto whole = [](float f) { return std::fabs(f - std::round(f)) < 0.001f; };
    if (texelsX > pixelsX + 0.01f || texelsY > pixelsY + 0.01f) return SAMPLE_SHRUNK;
    if (mapAligned && std::fabs(texelsX - pixelsX) < 0.001f && std::fabs(texelsY - pixelsY) < 0.001f && whole(quad[0].x * mapScale) &&
        whole(quad[0].y * mapScale) && whole(quad[0].u * tw) && whole(quad[0].v * th))
        return SAMPLE_EXACT;
    return SAMPLE_ENLARGED;
}

void CGlContext::Queue2D(int textureId, int asFont, int blend, const tag2DVertex* quads, int count) {
    // A negative id stands for quads without a picture, which carry code 0.
    const int pageCode = textureId >= 0 ? PageCode(asFont) : 0;
    // A font's quads, given on its page or its outline page, sampled as there; moved onto the
    // pair of the two unless shrunk (the pair's mipmaps are not the pages'). What the font
    // tells them all is found once.
    bool font = false;
    const bool outline = pageCode > FONT_OUTLINE;
    tagFontPair layout{};
    int w = 0, h = 0, fontWidth = 0, fontHeight = 0, pairCode = 0;
    if (pageCode) {
        const tagTexture* t = CTextureTable::Get().FindHeader(textureId);
        if (t && t->width >= 16 && t->height >= 16) {
            font = true;
            layout = FontPairLayout(t->width, t->height);
            w = outline ? layout.outlineWidth : layout.pageWidth;
            h = outline ? layout.outlineHeight : layout.pageHeight;
            FittedSize(w, h, &fontWidth, &fontHeight);
            // A text goes to the pair of the font's last outline, as the text after an outline.
            auto last = fontAlpha.find(textureId);
            pairCode = PairCode(textureId, pageCode, last != fontAlpha.end() ? last->second : 255);
        }
    }
    bool paired = false;
    int pictureWidth = -1, pictureHeight = -1;   // a picture's size as uploaded (maybe halved), once found
    // Vertices left over after the last full group of four are ignored.
    for (int i = 0; i + 3 < count; i += 4) {
        const tag2DVertex* quad = quads + i;
        int code = pageCode;
        int sampling = -1;
        tag2DVertex mapped[4];
        if (font) {
            sampling = Sampling(quad, fontWidth, fontHeight);
            const int pair = sampling == SAMPLE_SHRUNK ? 0 : pairCode;
            if (pair) {
                // Set before the clip test, so an outline wholly outside the clip still records
                // its alpha for the texts that follow.
                paired = true;
                const double top = outline ? layout.outlineTop : 0;
                for (int k = 0; k < 4; ++k) {
                    mapped[k] = quad[k];
                    // The caller's coordinates span one region and are rescaled to the whole pair.
                    // For a 256 x 256 page, u = 0.5 becomes 128 / 288 = 0.444, and v = 0 on the
                    // outline page becomes 258 / 546 = 0.473.
                    mapped[k].u = static_cast<float>(static_cast<double>(quad[k].u) * w / layout.width);
                    mapped[k].v = static_cast<float>((top + static_cast<double>(quad[k].v) * h) / layout.height);
                }
                quad = mapped;
                code = pair;
            }
        }
        if (clip2D) {
            // The bounds are taken over all four corners, so mirrored or turned quads are tested
            // correctly too.
            float x0 = quad[0].x, x1 = quad[0].x, y0 = quad[0].y, y1 = quad[0].y;
            for (int k = 1; k < 4; ++k) {
                x0 = std::min(x0, quad[k].x);
                x1 = std::max(x1, quad[k].x);
                y0 = std::min(y0, quad[k].y);
                y1 = std::max(y1, quad[k].y);
            }
            // Nothing of it within the scissor: neither drawn nor a reason to end the batch.
            // The quads that are drawn take the same pixels from any sampler the batch chooses.
            if (x1 <= clip2DRect[0] || x0 >= clip2DRect[2] || y1 <= clip2DRect[1] || y0 >= clip2DRect[3]) continue;
        }
        // This has to come before the pending fields change, since Flush2D draws the waiting quads
        // with them.
        if (!pending2D.empty() && (textureId != pendingTexture || code != pendingFont || blend != pendingAdditive)) Flush2D();
        // A new batch starts from the lowest value, so that the maximum taken below reflects its
        // own quads alone.
        if (pending2D.empty()) pendingSampling = SAMPLE_EXACT;
        pendingTexture = textureId;
        pendingFont = code;
        pendingAdditive = blend;
        pending2D.insert(pending2D.end(), quad, quad + 4);
        ++queued2D;
        if (sampling < 0) {
            // The entry stores the size before fitting, so it is fitted here once for all quads of
            // the call. Quads without a picture have nothing to measure and leave the sampling as
            // it was.
            if (pictureWidth < 0) {
                auto it = textureId >= 0 ? textures.find(Key(textureId, code)) : textures.end();
                if (it == textures.end()) continue;
                FittedSize(it->second.width, it->second.height, &pictureWidth, &pictureHeight);
            }
            sampling = Sampling(quad, pictureWidth, pictureHeight);
        }
        // The values rise from exact to shrunk, so the most demanding quad decides for the batch:
        // a single shrunk one brings the whole batch back to the texture's own mipmapped filter.
        pendingSampling = std::max(pendingSampling, sampling);
    }
    // An outline drawn on the pair: the font's texts after it go to the same pair.
    if (paired && outline) fontAlpha[textureId] = pageCode - FONT_OUTLINE;
}

// A picture not shrunk anywhere reads only its full-size level, as the mipmapped filter would
// too: filtering without mipmaps gives the same pixels for less work, and texel for pixel the
// nearest texel is the filtered one.
void CGlContext::UseSampler(int sampling) {
    const int filter = textureMode.filter > 0 ? 1 : 0;
    if (samplerFilter == -1) {
        GLint major = 0, minor = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        // Sampler objects are core from OpenGL 3.3 on. A context that does not know these queries
        // leaves both numbers at 0 and ends up here as well; -2 is final, so the query is not
        // repeated.
        if (major * 10 + minor < 33) samplerFilter = -2;
    }
    if (samplerFilter == -2) return;
    if (samplerFilter != filter) {
        if (!enlargedSampler) glGenSamplers(1, &enlargedSampler);
        if (!exactSampler) glGenSamplers(1, &exactSampler);
        const GLint f = filter ? GL_LINEAR : GL_NEAREST;
        for (GLuint s : {enlargedSampler, exactSampler}) {
            const GLint use = s == exactSampler ? GL_NEAREST : f;
            glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, use);
            glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, use);
            // A bound sampler replaces the texture's wrap setting along with its filter, so the
            // edges have to be clamped here again.
            glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        samplerFilter = filter;
    }
    // Sampler 0 hands sampling back to the texture's own parameters, which shrunk pictures need
    // for their mipmaps.
    glBindSampler(0, sampling == SAMPLE_EXACT ? exactSampler : (sampling == SAMPLE_ENLARGED ? enlargedSampler : 0));
}

void CGlContext::Set2DClip(const float* rect) {
    clip2D = rect != nullptr;
    if (rect) std::copy(rect, rect + 4, clip2DRect);
}

void CGlContext::Flush2D() {
    if (pending2D.empty()) return;
    // The pending code is already a key's code and may name a pair, so it goes to BindEntry
    // directly; BindTexture would work it out anew. If no texture can be had, the quads are drawn
    // in their vertex colours alone.
    const bool textured = pendingTexture >= 0 && BindEntry(pendingTexture, 0, pendingFont);
    if (textured) {
        glEnable(GL_TEXTURE_2D);
        UseSampler(pendingSampling);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    // Opaque pictures at full strength skip blending, which the software renderer pays per pixel.
    if (pendingAdditive == 0) glDisable(GL_BLEND);
    else glBlendFunc(GL_SRC_ALPHA, pendingAdditive == 2 ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    const GLsizei stride = sizeof(tag2DVertex);
    // The pointers lead straight into the pending vector, so it must stay unchanged until
    // glDrawArrays returns and is cleared only afterwards.
    glVertexPointer(2, GL_FLOAT, stride, &pending2D[0].x);
    glTexCoordPointer(2, GL_FLOAT, stride, &pending2D[0].u);
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, pending2D[0].rgba);
    glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(pending2D.size()));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // Left bound, the sampler would override the filter and wrapping of whatever is drawn next on
    // this unit, tiled 3-D surfaces included.
    if (textured && samplerFilter >= 0) glBindSampler(0, 0);
    // Blending is expected to be on between draws, so it and the usual blend function are put back
    // here.
    if (pendingAdditive == 0) glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    pending2D.clear();
    ++drawCalls2D;
}

void CGlContext::Sweep() {
    // Waiting quads may still need a texture about to be dropped, so they are drawn first.
    Flush2D();
    CTextureTable& table = CTextureTable::Get();
    for (auto it = textures.begin(); it != textures.end();) {
        // Division undoes Key, since all codes are below KEY_SPAN: id 5 with code 640 is stored as
        // 5760, and 5760 / 1024 = 5. One id can therefore own several entries, each checked by
        // itself.
        const tagTexture* current = table.Find(static_cast<int>(it->first / KEY_SPAN));
        if (!current || current->serial != it->second.serial) {
            glDeleteTextures(1, &it->second.name);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
}

namespace {
// Returns 0 when the source does not compile, with the shader object already freed; otherwise the
// caller has to delete it.
unsigned int CompileShader(GLenum type, const char* source) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) { glDeleteShader(s); return 0; }
    return s;
}

// The vertex position passes through untransformed, so the pass does not depend on the matrices
// the last drawing left behind.
const char* GAMMA_VERTEX =
    "#version 120\n"
    "void main() { gl_Position = gl_Vertex; gl_TexCoord[0] = gl_MultiTexCoord0; }\n";
const char* GAMMA_FRAGMENT =
    "#version 120\n"
    "uniform sampler2D picture; uniform float exponent;\n"
    "void main() { vec3 c = texture2D(picture, gl_TexCoord[0].xy).rgb;\n"
    "  gl_FragColor = vec4(pow(c, vec3(exponent)), 1.0); }\n";
}

void CGlContext::ApplyGamma(float gamma, int dw, int dh) {
    Flush2D();
    // A value within 0.005 of neutral skips the pass, whose exponent would be almost 1. A failed
    // shader build is remembered, so it is neither tried nor reported again each frame.
    if (std::fabs(gamma - 0.5f) < 0.005f || gammaFailed || dw <= 0 || dh <= 0) return;
    if (!gammaProgram) {
        GLuint vs = CompileShader(GL_VERTEX_SHADER, GAMMA_VERTEX);
        GLuint fs = CompileShader(GL_FRAGMENT_SHADER, GAMMA_FRAGMENT);
        if (vs && fs) {
            gammaProgram = glCreateProgram();
            glAttachShader(gammaProgram, vs);
            glAttachShader(gammaProgram, fs);
            glLinkProgram(gammaProgram);
            GLint ok = 0;
            glGetProgramiv(gammaProgram, GL_LINK_STATUS, &ok);
            if (!ok) { glDeleteProgram(gammaProgram); gammaProgram = 0; }
        }
        // Deleting an attached shader only marks it; the program keeps it for as long as it needs
        // it, so this is right after success and failure alike.
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        if (!gammaProgram) {
            std::fprintf(stderr, "Gamma shader unavailable; gamma stays at its neutral value.\n");
            gammaFailed = 1;
            return;
        }
    }
    // Storage is made again only when the drawable changes size. Texture and screen then match
    // pixel for pixel, which is why nearest filtering suffices.
    if (!gammaTexture || gammaWidth != dw || gammaHeight != dh) {
        if (!gammaTexture) glGenTextures(1, &gammaTexture);
        glBindTexture(GL_TEXTURE_2D, gammaTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, dw, dh, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gammaWidth = dw;
        gammaHeight = dh;
    }
    // 0 squares the colours (darker), 1 takes their square root (brighter).
    const float exponent = std::pow(2.0f, (0.5f - gamma) * 2.0f);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glViewport(0, 0, dw, dh);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, gammaTexture);
    // The back buffer has to be copied into the texture before the quad is drawn, since the quad
    // overwrites the pixels it is computed from.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, dw, dh);
    glUseProgram(gammaProgram);
    glUniform1i(glGetUniformLocation(gammaProgram, "picture"), 0);
    glUniform1f(glGetUniformLocation(gammaProgram, "exponent"), exponent);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0); glVertex2f(-1, -1);
    glTexCoord2f(1, 0); glVertex2f(1, -1);
    glTexCoord2f(1, 1); glVertex2f(1, 1);
    glTexCoord2f(0, 1); glVertex2f(-1, 1);
    glEnd();
    // The attribute stack does not cover the current program, so it is reset by hand.
    glUseProgram(0);
    glPopAttrib();
    // Marks no drawing state as set up, so code that compares `mode` with the state it needs will
    // not take the old one as still in force.
    mode = MODE_NONE;
}
