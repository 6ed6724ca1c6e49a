#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_image.h>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "engine/Grfx.h"
#include "engine/OrvelWorld.h"
#include "engine/Systems.h"
#include "engine/core/TextureTable.h"
#include "engine/scene/PictureReader.h"
#include "tests/engine/scene/SceneFixture.h"
#include "tests/support/HeadlessEngine.h"

namespace fs = std::filesystem;

namespace {
std::vector<unsigned char> FileBytes(const fs::path& path) {
    std::vector<unsigned char> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    unsigned char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof(chunk), f)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return bytes;
}

// A picture of the given size in a format SDL writes (png, jpg, bmp).
std::vector<unsigned char> Encoded(const char* type, int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return {};
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 10, 200, 30, 255));
    std::vector<unsigned char> out(1 << 20);
    SDL_RWops* rw = SDL_RWFromMem(out.data(), static_cast<int>(out.size()));
    int ok = -1;
    if (!std::strcmp(type, "png")) ok = IMG_SavePNG_RW(s, rw, 0);
    else if (!std::strcmp(type, "jpg")) ok = IMG_SaveJPG_RW(s, rw, 0, 90);
    else ok = SDL_SaveBMP_RW(s, rw, 0);
    const Sint64 size = SDL_RWtell(rw);
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    if (ok != 0 || size <= 0) return {};
    out.resize(static_cast<size_t>(size));
    return out;
}

class PictureSizeTest : public CSceneFixture {};
}  // namespace

// What the header says is what the decoder makes, for every format read.
TEST(PictureHeader, GivesTheSizeTheDecoderMakes) {
    std::vector<unsigned char> rgba(37 * 21 * 4, 90);
    const struct {
        const char* type;
        std::vector<unsigned char> file;
    } cases[] = {
        {"tga", CArtWriter::EncodeTga(37, 21, rgba)},
        {"png", Encoded("png", 37, 21)},
        {"jpg", Encoded("jpg", 37, 21)},
        {"bmp", Encoded("bmp", 37, 21)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_FALSE(c.file.empty());
        int hw = 0, hh = 0, w = 0, h = 0;
        std::string error;
        ASSERT_TRUE(CPictureReader::ReadHeader(c.file.data(), c.file.size(), c.type, &hw, &hh, error)) << error;
        std::vector<unsigned char> pixels;
        ASSERT_TRUE(CPictureReader::Read(c.file.data(), c.file.size(), c.type, &w, &h, pixels, error)) << error;
        EXPECT_EQ(hw, 37);
        EXPECT_EQ(hh, 21);
        EXPECT_EQ(w, hw);
        EXPECT_EQ(h, hh);
    }
    // A JPEG cut before its frame header has no size.
    const auto jpg = Encoded("jpg", 37, 21);
    int w = 0, h = 0;
    std::string error;
    EXPECT_FALSE(CPictureReader::ReadHeader(jpg.data(), 20, "jpg", &w, &h, error));
}

// A headless start reports the size of every bundled picture, the same as decoding it
// would, and decodes none of them.
TEST(PictureHeader, HeadlessStartReportsEveryBundledPictureUndecoded) {
    CHeadlessEngine engine;
    ASSERT_TRUE(engine.Ok());
    int pictures = 0;
    const fs::path root = KM_GAME_DATA_DIR;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".tga" && ext != ".pcx") continue;
        const std::string game = fs::relative(entry.path(), root).string();
        SCOPED_TRACE(game);
        const int handle = g_pRender->LoadResource(game.c_str());
        ASSERT_GE(handle, 0);
        const int texture = g_pRender->GetTextureId(handle);
        int w = 0, h = 0;
        g_pGrfx->GetTextureResolution(texture, &w, &h);
        const tagTexture* t = CTextureTable::Get().FindHeader(texture);
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->rgba.empty()) << "decoded although nothing drew it";
        const auto bytes = FileBytes(entry.path());
        int dw = 0, dh = 0;
        std::vector<unsigned char> rgba;
        std::string error;
        ASSERT_TRUE(CPictureReader::Read(bytes.data(), bytes.size(), ext.c_str() + 1, &dw, &dh, rgba, error)) << error;
        EXPECT_EQ(w, dw);
        EXPECT_EQ(h, dh);
        g_pRender->ReleaseResource(handle);
        ++pictures;
    }
    EXPECT_GT(pictures, 100);
}

// The pixels come when first asked for; a picture whose header is fine but whose body cannot
// be decoded gives no pixels and one logged reason, and the program goes on.
TEST_F(PictureSizeTest, PixelsAreDecodedWhenFirstAskedFor) {
    PutBytes("Data\\P\\Small.tga", Picture(8, 4));
    const int handle = world->LoadResource("Data\\P\\Small.tga");
    ASSERT_GE(handle, 0);
    const int texture = world->GetTextureId(handle);
    ASSERT_TRUE(CTextureTable::Get().FindHeader(texture)->rgba.empty());
    const tagTexture* t = CTextureTable::Get().Find(texture);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->rgba.size(), 8u * 4u * 4u);
    EXPECT_EQ(t->rgba[4 * 3 + 1], 7 * 13);   // pixel 3, green
    EXPECT_EQ(log.GetErrorCount(), 0);

    // A PNG whose chunks are whole but whose pixel data is spoilt.
    std::vector<unsigned char> png = Encoded("png", 8, 4);
    ASSERT_GT(png.size(), 60u);
    for (size_t i = 41; i < png.size() - 12; ++i) png[i] ^= 0x5A;
    PutBytes("Data\\P\\Cut.png", png);
    const int cut = world->LoadResource("Data\\P\\Cut.png");
    ASSERT_GE(cut, 0);
    const tagTexture* c = CTextureTable::Get().Find(world->GetTextureId(cut));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->width, 8);
    EXPECT_TRUE(c->rgba.empty());
    EXPECT_EQ(log.GetErrorCount(), 1);
}

namespace {
// The pixels SDL_image makes of a TGA file, as RGBA rows from the top.
std::vector<unsigned char> SdlImagePixels(const std::vector<unsigned char>& file) {
    SDL_RWops* rw = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
    SDL_Surface* s = rw ? IMG_LoadTGA_RW(rw) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!s) return {};
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!c) return {};
    std::vector<unsigned char> out(static_cast<size_t>(c->w) * c->h * 4);
    for (int y = 0; y < c->h; ++y)
        std::memcpy(&out[static_cast<size_t>(y) * c->w * 4], static_cast<const unsigned char*>(c->pixels) + y * c->pitch,
                    static_cast<size_t>(c->w) * 4);
    SDL_FreeSurface(c);
    return out;
}

// The same picture as 24 bits (alpha dropped), or with its rows from the bottom.
std::vector<unsigned char> As24(const std::vector<unsigned char>& tga32) {
    std::vector<unsigned char> out(tga32.begin(), tga32.begin() + 18);
    out[16] = 24;
    out[17] = static_cast<unsigned char>(tga32[17] & 0xF0);
    for (size_t i = 18; i + 3 < tga32.size(); i += 4) out.insert(out.end(), tga32.begin() + i, tga32.begin() + i + 3);
    return out;
}
std::vector<unsigned char> FromBottom(std::vector<unsigned char> tga) {
    tga[17] = static_cast<unsigned char>(tga[17] & ~0x20);
    return tga;
}
}  // namespace

// Plain TGA pictures are decoded by the engine itself: pixel for pixel what the library
// decoder makes, in every layout the shortcut takes and for every bundled picture.
TEST(PictureHeader, PlainTgaPixelsAreTheLibraryDecodersPixels) {
    std::vector<unsigned char> rgba(13 * 7 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<unsigned char>(i * 37 + 5);
    const auto tga = CArtWriter::EncodeTga(13, 7, rgba);
    std::vector<std::pair<std::string, std::vector<unsigned char>>> files = {
        {"32 bits from the top", tga},
        {"32 bits from the bottom", FromBottom(tga)},
        {"24 bits from the top", As24(tga)},
        {"24 bits from the bottom", FromBottom(As24(tga))},
    };
    for (const auto& entry : fs::recursive_directory_iterator(KM_GAME_DATA_DIR))
        if (entry.path().extension() == ".tga") files.emplace_back(entry.path().string(), FileBytes(entry.path()));
    for (const auto& [what, file] : files) {
        SCOPED_TRACE(what);
        int w = 0, h = 0;
        std::vector<unsigned char> ours;
        std::string error;
        ASSERT_TRUE(CPictureReader::Read(file.data(), file.size(), "tga", &w, &h, ours, error)) << error;
        const auto theirs = SdlImagePixels(file);
        ASSERT_EQ(ours.size(), theirs.size());
        EXPECT_TRUE(ours == theirs);
    }
    EXPECT_GT(files.size(), 100u);
}
