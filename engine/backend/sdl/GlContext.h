#pragma once
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct tagTexture;

// The window's OpenGL context and what lives in it: the textures it has drawn and the gamma
// pass. The backend hands it from thread to thread under its draw lock; it is used only by
// the thread holding that lock, with the context current.
class CGlContext {
public:
    explicit CGlContext(void* sdlContext);
    ~CGlContext();   // frees the GL objects; the context must be current
    CGlContext(const CGlContext&) = delete;
    CGlContext& operator=(const CGlContext&) = delete;

    void* GetHandle() const { return handle; }
    // Forgets the GL objects without freeing them: for a context that cannot be made
    // current any more; they go with the context.
    void Abandon() { textures.clear(); fontPairs.clear(); buffers.clear(); gammaProgram = gammaTexture = 0; }

    // The texture of the texture table with this id, uploaded on first use; 0 when unknown
    // or without pixels. repeat: the picture tiles (3-D surfaces); else edges clamp (2-D).
    // asFont: a font page; one without transparency (a grey-scale .pcx) is drawn with its
    // brightness as coverage, so only the glyphs take the text colour. FONT_OUTLINE + alpha
    // (1..255): the font page's outline at that alpha (see OutlinePage).
    // A font's page and its outline page at one alpha are kept in one texture (see FontPair),
    // so that outlines and texts of a font go to GL in one draw.
    unsigned int BindTexture(int textureId, int repeat = 0, int asFont = 0);
    enum { FONT_OUTLINE = 256 };
    // The outline page of a font page of width x height RGBA pixels: its 16 x 16 cells each
    // grown by a pixel on every side, white, each pixel's alpha what the glyph's nine copies
    // (one pixel around and on it, each blended at alpha) cover together, so one blend stands
    // for nine. The glyphs' coverage is their alpha, or with opaque their brightness.
    static std::vector<unsigned char> OutlinePage(const unsigned char* rgba, int width, int height, bool opaque, int alpha,
                                                  int* outWidth, int* outHeight);
    // The texture of a font page and its outline page: the page at the top left, the outline
    // page below it with a row between; each with a texel around it copying its edge where it
    // meets the other or the unused corner, so that filtering reads what clamped edges gave.
    struct tagFontPair { int width = 0, height = 0, outlineTop = 0, pageWidth = 0, pageHeight = 0, outlineWidth = 0, outlineHeight = 0; };
    static tagFontPair FontPairLayout(int pageWidth, int pageHeight);
    static std::vector<unsigned char> FontPair(const unsigned char* page, const unsigned char* outline, const tagFontPair& layout);
    // width x height RGBA pixels made nw x nh (each the same or half, rounded down, at least
    // 1): a pixel the mean of the two or four it stands for, rounded.
    static std::vector<unsigned char> Halved(const unsigned char* rgba, int width, int height, int nw, int nh);
    void Sweep();   // drops copies of textures that the table no longer holds

    // How pictures are kept: filter 0 nearest, 1 bilinear, 2 trilinear (1 with trilinear set
    // too); mipmaps; the largest side (bigger pictures are halved until they fit); 16 or 32
    // bits; compressed when the driver can. A change applies to every texture at once.
    struct tagTextureMode { int filter = 1, mipmaps = 1, trilinear = 1, maxSize = 1024, bits = 32, compressed = 0; };
    void SetTextureMode(const tagTextureMode& mode);
    const tagTextureMode& GetTextureMode() const { return textureMode; }
    int GetTextureCount() const { return static_cast<int>(textures.size()); }

    // Vertex and index buffers of the renderer: made and freed here, so the context frees
    // what is left when it goes.
    // `updated`: a buffer whose contents change again and again after it is made (added to as
    // models come, or written anew each frame).
    unsigned int NewBuffer(unsigned int target, const void* data, long long bytes, bool updated = false);
    void DeleteBuffer(unsigned int& name);   // and sets it to 0
    int GetBufferCount() const { return static_cast<int>(buffers.size()); }
    unsigned int GetSerial() const { return serial; }   // tells one context from another
    // The size a picture of this many pixels is kept at.
    void FittedSize(int width, int height, int* outWidth, int* outHeight) const;

    // Gamma as a last pass over the back buffer: 0.5 leaves it, 0 darkens, 1 brightens.
    void ApplyGamma(float gamma, int drawableWidth, int drawableHeight);

    // 2-D quads wait here while they share a picture and a blending, and go to GL as one
    // draw when that changes or anything else is drawn (Flush2D).
    struct tag2DVertex { float x, y, u, v; unsigned char rgba[4]; };
    // count vertices of quads (four a quad) of one picture. blend: 0 replaces (an opaque
    // picture at full alpha), 1 alpha blending, 2 additive.
    void Queue2D(int textureId, int asFont, int blend, const tag2DVertex* quads, int count);
    // The picture of this id, as uploaded (BindTexture first), has no see-through pixel.
    bool IsOpaque(int textureId, int asFont = 0) const;
    void Flush2D();
    int GetDrawCalls2D() const { return drawCalls2D; }   // since the context was made
    int GetQueued2D() const { return queued2D; }         // quads sent to draws, since then
    // While set, a quad wholly outside this rectangle (video-mode pixels: left, top, right,
    // bottom) goes to no draw: the scissor lets it draw nothing there. What it tells the quads
    // after it (a font's last outline) still holds. nullptr: every quad is drawn.
    void Set2DClip(const float* rect);
    // Drawable pixels per video-mode pixel, and whether video pixels fall on whole drawable
    // pixels: together they tell a picture drawn texel for pixel.
    void Set2DMapping(float scale, bool aligned) { mapScale = scale; mapAligned = aligned; }

    enum { MODE_NONE = 0, MODE_2D, MODE_3D };
    int mode = MODE_NONE;   // the drawing state last set up in this context

private:
    // width, height: of the picture uploaded (before fitting); sourceWidth, sourceHeight: of
    // the table's picture it was made from.
    struct tagEntry {
        unsigned int name = 0; unsigned int serial = 0; int width = 0, height = 0, sourceWidth = 0, sourceHeight = 0;
        int repeat = -1; int modeSerial = 0; int opaque = 0;
    };
    // Which picture of a texture table id an entry holds: 0 the picture, 1 the font page,
    // FONT_OUTLINE + alpha its outline page, FONT_PAIR + alpha both in one (tagFontPair).
    enum { FONT_PAIR = 512, KEY_SPAN = 1024 };
    static long long Key(int textureId, int asFont) { return static_cast<long long>(textureId) * KEY_SPAN + asFont; }
    static int PageCode(int asFont);   // asFont as callers give it, as a key's code
    unsigned int BindEntry(int textureId, int repeat, int code);
    // The pair code for a font page or outline code of this font, 0 when the two are kept
    // apart (the pair would be halved to fit, or compressed). lastAlpha: for the font page.
    int PairCode(int textureId, int code, int lastAlpha);
    std::unordered_map<int, int> fontAlpha;   // the outline alpha a font was last drawn with
    std::unordered_map<int, std::vector<int>> fontPairs;   // the pairs' alphas made, by font, oldest first
    void SetFilter() const;   // on the bound texture
    tagTextureMode textureMode;
    int modeSerial = 1;       // raised by a change that needs pictures uploaded again
    std::unordered_set<unsigned int> buffers;
    std::vector<tag2DVertex> pending2D;
    int pendingTexture = -1, pendingFont = 0, pendingAdditive = 0;
    // How the pending quads meet the screen: 0 texel for pixel, 1 enlarged, 2 shrunk somewhere.
    enum { SAMPLE_EXACT = 0, SAMPLE_ENLARGED, SAMPLE_SHRUNK };
    int pendingSampling = SAMPLE_EXACT;
    float mapScale = 1;
    bool mapAligned = true;
    // Samplers for 2-D pictures that are not shrunk, which need no mipmaps; 0 where the
    // driver has none (the texture's own filtering then).
    unsigned int enlargedSampler = 0, exactSampler = 0;
    int samplerFilter = -1;   // the filter the samplers were made for; -2 none to be had
    void UseSampler(int sampling);
    // How a quad meets the screen on a picture of tw x th texels (as uploaded).
    int Sampling(const tag2DVertex quad[4], int tw, int th) const;
    int drawCalls2D = 0, queued2D = 0;
    bool clip2D = false;
    float clip2DRect[4] = {0, 0, 0, 0};
    unsigned int serial = 0;
    void* handle;
    std::unordered_map<long long, tagEntry> textures;   // by Key
    unsigned int gammaProgram = 0, gammaTexture = 0;
    int gammaWidth = 0, gammaHeight = 0;
    int gammaFailed = 0;
};
