/*
 * Draws the menu's backdrop: a full-screen picture, a black strip along the bottom and an animated
 * model shown through the game's preview scene. Init loads everything and undoes itself through
 * Release when a needed part fails. Draw then advances two clocks by the frame time, one for the
 * strip's cells and one for the model's animation, and NextAnimation chooses what follows when an
 * animation ends. StripBands works out which parts of the strip can be drawn from an earlier cell,
 * and DrawStrip uses its bands or falls back to one blit.
 */
#include "ui/MenuBackground.h"
#include <algorithm>
#include <cmath>
#include "engine/Disk.h"
#include "engine/EngineTypes.h"
#include "engine/Grfx.h"
#include "engine/Log.h"
#include "engine/Memory.h"
#include "engine/Numbers.h"
#include "engine/OrvelConfig.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelWorld.h"
#include "engine/Random.h"
#include "game/Game.h"
#include "game/Globals.h"

namespace {
const char* const BACKGROUND_FILE = "Data\\Art2D\\Interface\\Animation\\BG.tga";
const char* const STRIP_FILE = "Data\\Art2D\\Interface\\Animation\\FG.pcx";
const char* const MOOSE_FILE = "Data\\Art2D\\Interface\\Animation\\Moose_interface.j3d";
const char* const FOG_FILE = "Data\\Scenery\\Fog\\Null.fog";

// The strip's cells: two to a row of the picture, ten rows; a cell's picture starts a texel
// in and is 511 x 99 texels.
constexpr int CELL_WIDTH = 512, CELL_HEIGHT = 100, CELL_COLUMNS = 2;
constexpr int CELL_TEXELS_X = 511, CELL_TEXELS_Y = 99;
// Texels compared beyond those a band's filtered pixels read: the filter's reach in a picture
// uploaded at full size or halved once, and a little rounding.
constexpr int STRIP_BORDER = 4;

// The two factors add up to 1, and the extra row in the height makes the strip reach the lower
// edge whatever the rounding: at h = 768 the height is 200 + 1 = 201.
int StripTop(int h) { return FloatToInt(static_cast<float>(h) * 0.7395833f); }
int StripHeight(int h) { return FloatToInt(static_cast<float>(h) * 0.2604167f) + 1; }

// The bands' border holds all the filter reads where the strip is enlarged from a picture
// uploaded at full size (in compressed blocks of four texels or not) or halved once without
// compression; else the strip is drawn as one blit.
bool BandsHold(int w, int h, int pictureWidth, int pictureHeight) {
    // The width tested is the w + 1 that DrawStrip blits. At h = 300 the strip is 79 pixels high,
    // less than the 99 texels of a cell, so it is shrunk and the bands do not apply.
    if (w + 1 < CELL_TEXELS_X || StripHeight(h) < CELL_TEXELS_Y) return false;
    COrvelConfig* config = g_pRender ? g_pRender->GetConfig() : nullptr;
    const tagOrvelSettings* settings = config ? config->GetSettings() : nullptr;
    if (!settings) return false;
    // With a longer side of 1024 and a textureMaxSize of 512 the picture counts as halved once,
    // which passes only without compression.
    const int largest = std::max(pictureWidth, pictureHeight);
    return largest <= settings->textureMaxSize || (largest <= 2 * settings->textureMaxSize && !settings->textureCompressed);
}

// An 8-bit single-plane run-length picture's palette indices (rows from the top); false for
// any other kind of picture, which then draws its strip as one blit.
bool ReadIndices(const char* file, std::vector<unsigned char>& out, int* width, int* height) {
    std::vector<unsigned char> bytes;
    if (!CDisk::ReadWholeFile(file, bytes) || bytes.size() < 128) return false;
    auto word = [&](size_t at) { return static_cast<int>(bytes[at]) | (static_cast<int>(bytes[at + 1]) << 8); };
    if (bytes[0] != 0x0A || bytes[2] != 1 || bytes[3] != 8 || bytes[65] != 1) return false;
    // The corners are inclusive, hence the + 1. The stored line may be longer than the picture is
    // wide, so whole lines are decoded and only their first w values are copied out.
    const int w = word(8) - word(4) + 1, h = word(10) - word(6) + 1, line = word(66);
    if (w <= 0 || h <= 0 || line < w || w > 8192 || h > 8192) return false;
    out.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    size_t at = 128;
    std::vector<unsigned char> row(static_cast<size_t>(line));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < line;) {
            if (at >= bytes.size()) return false;
            int count = 1;
            unsigned char value = bytes[at++];
            // A byte from 0xC0 up is a run length in its low six bits, followed by the value: C5
            // 07 gives five pixels of 7. A length of 0 advances in the file but not in the row,
            // and the end-of-data check still ends the loop.
            if (value >= 0xC0) {
                if (at >= bytes.size()) return false;
                count = value & 0x3F;
                value = bytes[at++];
            }
            // A run may not cross into the next row.
            if (x + count > line) return false;
            std::fill(row.begin() + x, row.begin() + x + count, value);
            x += count;
        }
        std::copy(row.begin(), row.begin() + w, out.begin() + static_cast<long>(y) * w);
    }
    *width = w;
    *height = h;
    // The sizes are set only on success. After a failure out may be partly filled, and Init clears
    // it.
    return true;
}

float RandomFraction() { return static_cast<float>(OrvelRand()) / 32767.0f; }

// Without a game only scene 0 can be selected, directly on the engine; a request for another scene
// then does nothing.
void SelectScene(int which) {
    if (g_pGame) g_pGame->SetActiveScene(which);
    else if (g_pRender && which == 0) g_pRender->SetActiveScene(0);
}

// The handle is stored even when the texture is missing, so that Release can free it. Needs
// g_pRender, which Init checks first.
int LoadPicture(const char* file, int* resource, int* texture) {
    *resource = g_pRender->LoadResource(file);
    *texture = *resource >= 0 ? g_pRender->GetTextureId(*resource) : -1;
    return *resource >= 0 && *texture >= 0;
}
}  // namespace

// The order matters: the cases and results of NextAnimation are indices into this table.
const char* const CMenuBackground::ANIMATION_FILES[ANIMATIONS] = {
    "Data\\Art2D\\Interface\\Animation\\Moose_interface_Comendo.skl",
    "Data\\Art2D\\Interface\\Animation\\Moose_interface_Bai_Cab.skl",
    "Data\\Art2D\\Interface\\Animation\\Moose_interface_Lev_Cab.skl",
    "Data\\Art2D\\Interface\\Animation\\Moose_interface_Olhando.skl",
    "Data\\Art2D\\Interface\\Animation\\Moose_interface_Parado.skl",
};

CMenuBackground::~CMenuBackground() { Release(); }

// Releases whatever Init had loaded so far, and returns 0 for Init to pass on.
int CMenuBackground::Fail(const char* what, const char* file) {
    if (g_pLog) g_pLog->Error("Menu background: %s \"%s\".", what, file);
    Release();
    return 0;
}

int CMenuBackground::Init(int placeFog) {
    // Lets Init be called again on a loaded background without leaking handles, and puts every
    // handle at -1 for the failure paths below.
    Release();
    if (!g_pRender) return Fail("no engine to load", BACKGROUND_FILE);
    if (!LoadPicture(BACKGROUND_FILE, &backgroundResource, &backgroundTexture))
        return Fail("could not load the picture", BACKGROUND_FILE);
    if (!LoadPicture(STRIP_FILE, &stripResource, &stripTexture)) return Fail("could not load the picture", STRIP_FILE);

    mooseResource = g_pRender->LoadResource(MOOSE_FILE);
    if (mooseResource < 0) return Fail("could not load the model", MOOSE_FILE);
    // Scene 2 must be active while the models are loaded and the camera is set; each way out from
    // here selects scene 0 again, the failing one before it calls Fail.
    SelectScene(2);
    tagModelDesc desc;
    desc.file = MOOSE_FILE;
    mooseModel = g_pRender->LoadModel(&desc);
    COrvelModelInstance* moose = mooseModel >= 0 ? g_pRender->GetModelInstance(mooseModel) : nullptr;
    const tagModelCamera* camera = moose && moose->GetCameraCount() ? moose->GetCamera(1) : nullptr;
    if (!camera) {
        SelectScene(0);
        return Fail(moose ? "the model holds no camera" : "could not place the model", MOOSE_FILE);
    }
    g_pRender->SetCameraPosition(camera->pos);
    g_pRender->SetCameraOrientation(camera->orient);
    g_pRender->SetCameraFov(30.0f);
    // The fog is optional: its handle is not checked, and Release skips a negative one.
    if (placeFog) {
        tagModelDesc fog;
        fog.file = FOG_FILE;
        fogModel = g_pRender->LoadModel(&fog);
    }
    SelectScene(0);

    // Each animation needs its resource and a map added to the model's skeleton, kept under the
    // same index because PlayAnimation takes both. After a failure part way, Release skips the
    // entries still at -1 or null.
    for (int i = 0; i < ANIMATIONS; ++i) {
        animationResources[i] = g_pRender->LoadResource(ANIMATION_FILES[i]);
        if (animationResources[i] < 0) return Fail("could not load the animation", ANIMATION_FILES[i]);
        auto* skeleton = static_cast<COrvelSkeleton*>(moose->GetComponent(0));
        if (!skeleton) return Fail("the model has no skeleton for", ANIMATION_FILES[i]);
        animations[i] = g_pRender->GetResourceObject(animationResources[i]);
        animationMaps[i] = animations[i] ? skeleton->AddAnimation(animations[i], 0, nullptr) : nullptr;
        if (!animationMaps[i]) return Fail("could not add the animation", ANIMATION_FILES[i]);
    }
    stripTexels.clear();
    stripBands.clear();
    // No strip height is -1, so the first Draw with texels works out the bands.
    bandsHeight = -1;
    // Without g_pGrfx these stay 0 and match no picture read, so the strip is drawn whole.
    int tw = 0, th = 0;
    if (g_pGrfx) g_pGrfx->GetTextureResolution(stripTexture, &tw, &th);
    // Compared only as the picture drawn: of the size the texture has.
    if (!ReadIndices(STRIP_FILE, stripTexels, &stripWidth, &stripHeight) || stripWidth != tw || stripHeight != th) {
        stripTexels.clear();
        if (g_pLog) g_pLog->Debug("Menu background: the strip \"%s\" is drawn whole each frame.", STRIP_FILE);
    } else {
        // The strip is drawn in black (DrawStrip): a texel shows only its alpha, and a paletted
        // picture has none, every texel opaque. Its texels all show alike.
        std::fill(stripTexels.begin(), stripTexels.end(), static_cast<unsigned char>(0));
    }
    // For a fraction from 0 to 1 the product stays within the table's indices 0 to 4.
    currentAnimation = FloatToInt(4.0f * RandomFraction());
    stripTime = 0.0f;
    animationTime = 0.0f;
    return 1;
}

// Can be called at any time and repeatedly, as each handle is reset once handled. The maps go
// first, while the model's skeleton can still remove them, then the models, and after them the
// resource the moose was loaded from.
void CMenuBackground::Release() {
    for (int i = 0; i < ANIMATIONS; ++i) {
        // The maps are the skeleton's blocks; with the model gone they are freed directly.
        COrvelModelInstance* moose = mooseModel >= 0 && g_pRender ? g_pRender->GetModelInstance(mooseModel) : nullptr;
        auto* skeleton = moose ? static_cast<COrvelSkeleton*>(moose->GetComponent(0)) : nullptr;
        if (animationMaps[i]) {
            if (skeleton) skeleton->RemoveAnimation(animationMaps[i]);
            else FastFree(animationMaps[i]);
        }
        animationMaps[i] = nullptr;
        animations[i] = nullptr;
        if (animationResources[i] >= 0 && g_pRender) g_pRender->ReleaseResource(animationResources[i]);
        animationResources[i] = -1;
    }
    if (g_pRender) {
        if (fogModel >= 0) g_pRender->ReleaseModel(fogModel);
        if (mooseModel >= 0) g_pRender->ReleaseModel(mooseModel);
        for (int handle : {mooseResource, stripResource, backgroundResource})
            if (handle >= 0) g_pRender->ReleaseResource(handle);
    }
    fogModel = mooseModel = mooseResource = -1;
    stripResource = stripTexture = backgroundResource = backgroundTexture = -1;
    stripTexels.clear();
    stripBands.clear();
    bandsHeight = -1;
}

// Finds for each pixel row and frame the earliest frame of the unbroken run that looks the same,
// then joins neighbouring rows with equal tables into one band. If in some row only frames 0 and 5
// differ from the frame before, frames 0 to 4 are drawn from 0 and later ones from 5.
std::vector<CMenuBackground::tagStripBand> CMenuBackground::StripBands(const unsigned char* texels, int width, int height,
                                                                     int bandHeight) {
    std::vector<tagStripBand> bands;
    // Every cell must lie inside the picture. An empty result makes DrawStrip blit the whole cell.
    if (!texels || bandHeight <= 0 || width < CELL_WIDTH * CELL_COLUMNS ||
        height < CELL_HEIGHT * ((STRIP_FRAMES + CELL_COLUMNS - 1) / CELL_COLUMNS))
        return bands;
    // Rows of a cell from -STRIP_BORDER on; columns as far as the filter and border reach (the
    // sampler clamps or wraps at the picture's edges: both are read as wrapped, which holds
    // the clamped texel too).
    const int firstRow = -STRIP_BORDER, rows = CELL_TEXELS_Y + 2 + 2 * STRIP_BORDER;
    const int firstColumn = -STRIP_BORDER, lastColumn = CELL_TEXELS_X + 2 + STRIP_BORDER;
    // The remainder of a negative number is negative in C++, so the size is added and the
    // remainder taken again: x = -4 in a picture 1024 wide reads column 1020.
    auto at = [&](int x, int y) {
        return texels[static_cast<size_t>(((y % height) + height) % height) * static_cast<size_t>(width) +
                      static_cast<size_t>(((x % width) + width) % width)];
    };
    // sameRow[f][r]: row r of frame f's cell is that of the frame before.
    std::vector<std::vector<bool>> sameRow(STRIP_FRAMES, std::vector<bool>(static_cast<size_t>(rows), true));
    for (int f = 0; f < STRIP_FRAMES; ++f) {
        // The frames form a cycle, so frame 0 is compared with the last one.
        const int g = (f + STRIP_FRAMES - 1) % STRIP_FRAMES;
        const int fx = CELL_WIDTH * (f % CELL_COLUMNS), fy = CELL_HEIGHT * (f / CELL_COLUMNS);
        const int gx = CELL_WIDTH * (g % CELL_COLUMNS), gy = CELL_HEIGHT * (g / CELL_COLUMNS);
        for (int r = 0; r < rows; ++r)
            for (int c = firstColumn; c <= lastColumn && sameRow[f][r]; ++c)
                if (at(fx + c, fy + firstRow + r) != at(gx + c, gy + firstRow + r)) sameRow[f][r] = false;
    }
    for (int y = 0; y < bandHeight; ++y) {
        // The texel rows a filtered pixel row reads: the two round its centre, and the border.
        const double v = 1.0 + (y + 0.5) * CELL_TEXELS_Y / bandHeight - 0.5;
        const int r0 = static_cast<int>(std::floor(v)) - STRIP_BORDER, r1 = static_cast<int>(std::floor(v)) + 1 + STRIP_BORDER;
        bool same[STRIP_FRAMES];
        bool still = true;
        for (int f = 0; f < STRIP_FRAMES; ++f) {
            same[f] = true;
            for (int r = r0; r <= r1 && same[f]; ++r) same[f] = sameRow[f][static_cast<size_t>(r - firstRow)];
            still = still && same[f];
        }
        tagStripBand band;
        band.top = y;
        band.bottom = y + 1;
        for (int f = 0; f < STRIP_FRAMES; ++f) {
            // The walk back ends because a row that is not still has at least one frame with same
            // false.
            int j = f;
            // Back to the start of the run (across the cycle's end); a row that never changes
            // is drawn from the first frame.
            if (!still)
                while (same[j]) j = (j + STRIP_FRAMES - 1) % STRIP_FRAMES;
            band.source[f] = still ? 0 : j;
        }
        // Bands stay in order without gaps, and the last one ends at bandHeight, which DrawStrip
        // checks.
        if (!bands.empty() && std::equal(band.source, band.source + STRIP_FRAMES, bands.back().source)) bands.back().bottom = band.bottom;
        else bands.push_back(band);
    }
    return bands;
}

// Each band takes its share of the cell's 99 texel rows, so neighbouring bands meet at the same
// source position as in a single blit. At a height of 201, a band of pixels 0 to 100 ends about
// 49.25 texels down, where the next one begins.
void CMenuBackground::DrawStrip(int texture, const std::vector<tagStripBand>& bands, int frame, int w, int h) {
    if (!g_pGrfx) return;
    const int top = StripTop(h), height = StripHeight(h);
    auto blit = [&](int source, int y0, int y1) {
        const float x = static_cast<float>(CELL_WIDTH * (source % CELL_COLUMNS));
        const float y = static_cast<float>(CELL_HEIGHT * (source / CELL_COLUMNS)) + 1.0f;
        g_pGrfx->Blit2DMapped(texture, 0.0f, static_cast<float>(top + y0), static_cast<float>(w + 1), static_cast<float>(y1 - y0),
                              x + 1.0f, y + static_cast<float>(CELL_TEXELS_Y * y0) / static_cast<float>(height), x + 512.0f,
                              y + static_cast<float>(CELL_TEXELS_Y * y1) / static_cast<float>(height), 0, 0, 255, 1, 0, 0, 0);
    };
    // Bands made for another height would leave a gap or overrun, so the current frame's cell is
    // then drawn whole.
    if (bands.empty() || bands.back().bottom != height) {
        blit(frame, 0, height);
        return;
    }
    for (const tagStripBand& band : bands) blit(band.source[frame], band.top, band.bottom);
}

// Twenty cells a second: a time of 0.5 gives cell 10. The clamp keeps a time near or above 1 on
// the last cell.
int CMenuBackground::StripFrame(float time) { return std::clamp(FloatToInt(time * 20.0f), 0, 19); }

// With an even random source, 0 repeats nine times in ten and else leads to 2; 1 leads back to 0;
// 2 goes to 4 three times in four, else to 3. From 3 or 4, 4 follows with 75 percent, and 3 and 1
// with 12.5 percent each. The second number is drawn only when the first is at most 0.25.
int CMenuBackground::NextAnimation(int current, float (*random)()) {
    switch (current) {
    case 0: return random() <= 0.9f ? 0 : 2;
    case 1: return 0;
    case 2: return random() <= 0.75f ? 4 : 3;
    default:
        if (random() <= 0.25f) return random() <= 0.5f ? 3 : 1;
        return 4;
    }
}

void CMenuBackground::Draw(int w, int h, float frameTime) {
    if (g_pGrfx) {
        g_pGrfx->Blit2D(backgroundTexture, 0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), 255, 1, 255, 255,
                        255);
        stripTime += frameTime;
        // Subtracting keeps the remainder, so 1.02 goes on at 0.02 and the strip holds its pace. A
        // frame longer than a second can leave the time above 1, where StripFrame's clamp holds
        // the last cell.
        if (stripTime >= 1.0f) stripTime -= 1.0f;
        // Worked out again only when the strip's height changes. Init has made all texels alike,
        // so each row counts as still and a large enough picture gives a single band drawn from
        // frame 0.
        if (!stripTexels.empty() && bandsHeight != StripHeight(h)) {
            bandsHeight = StripHeight(h);
            stripBands = StripBands(stripTexels.data(), stripWidth, stripHeight, bandsHeight);
        }
        // Asked every frame, because the window size and the texture settings both decide it. The
        // empty list in the other case makes DrawStrip blit the current cell whole.
        if (BandsHold(w, h, stripWidth, stripHeight)) DrawStrip(stripTexture, stripBands, StripFrame(stripTime), w, h);
        else DrawStrip(stripTexture, {}, StripFrame(stripTime), w, h);
    }

    // Counts animation frames, not seconds: 0.1 seconds adds 2.
    animationTime += frameTime * 20.0f;
    COrvelResource* animation = animations[currentAnimation];
    const int count = animation ? animation->GetCount() : 0;
    if (count >= 1) {
        const int last = count - 1;
        // The pose is blended between frames a and b: at a time of 3.7, a is 3, b is 4 and the
        // blend is 0.7.
        int a = std::clamp(FloatToInt(animationTime - 0.4999f), 0, last);
        int b = 0;
        float blend = 0.0f;
        // The last frame is shown only as the target of a blend. On reaching it the next animation
        // starts at its first frame, with b kept at 0 when it has no second one.
        if (a == last) {
            currentAnimation = NextAnimation(currentAnimation, RandomFraction);
            animationTime = 0.0f;
            a = 0;
            COrvelResource* next = animations[currentAnimation];
            b = next && next->GetCount() > 1 ? 1 : 0;
        } else {
            b = std::clamp(a + 1, 0, last);
            blend = std::clamp(animationTime - static_cast<float>(a), 0.0f, 1.0f);
        }
        COrvelModelInstance* moose = mooseModel >= 0 && g_pRender ? g_pRender->GetModelInstance(mooseModel) : nullptr;
        auto* skeleton = moose ? static_cast<COrvelSkeleton*>(moose->GetComponent(0)) : nullptr;
        // The choice above may have changed currentAnimation, so the resource and its map are both
        // looked up again by index; the local animation may still be the one that ended.
        if (skeleton && animations[currentAnimation])
            skeleton->PlayAnimation(animationMaps[currentAnimation], animations[currentAnimation],
                                    static_cast<float>(a), static_cast<float>(b), blend, 1.0f);
    }
    // Comes after the flat pictures and after this frame's pose is set, and runs even when there
    // was no animation to play.
    if (g_pGame) g_pGame->RenderPreviewScene();
}
