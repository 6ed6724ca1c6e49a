/*
 * Feeds the resource readers small broken files, built in memory and written to the test's folder,
 * and checks that each is refused. A refusal means a negative handle from loading and from
 * placing, at least one new error in the log, and no name left registered. The helpers build
 * pictures and sounds that are well formed except for what a case spoils, so the refusal comes
 * from that one fault. The last test marks the limit: a missing texture is a warning, not damage.
 */
#include "tests/engine/scene/SceneFixture.h"
#include <string>
#include <vector>

// Every reader refuses a damaged file with a logged reason and a negative handle.

namespace {
// One broken file: the path, whose extension picks the reader, and its whole content. The content
// is a std::string because it can hold zero bytes.
struct tagDamage {
    const char* file;
    std::string bytes;
};

// Builds an uncompressed picture: an 18-byte header, then one fill byte repeated for the pixels.
// The defaults make a valid file, so a case changes just what it wants wrong. Cut drops bytes from
// the end while the header still promises them: Tga(8, 8, 2, 32, 5) has 18 + 256 - 5 = 269 bytes.
std::string Tga(int w, int h, int type = 2, int bpp = 32, size_t cut = 0) {
    std::string b(18, '\0');
    b[2] = static_cast<char>(type);
    // Width and height are 16 bits each, low byte first. The Huge case overwrites these four bytes
    // with 0xff, claiming 65535 by 65535 pixels with data for 4 by 4.
    b[12] = static_cast<char>(w & 0xFF); b[13] = static_cast<char>(w >> 8);
    b[14] = static_cast<char>(h & 0xFF); b[15] = static_cast<char>(h >> 8);
    b[16] = static_cast<char>(bpp);
    // Whole bytes per pixel: the odd depth of 12 bits gets one byte, which doesn't matter as the
    // depth itself is what's refused.
    b += std::string(static_cast<size_t>(w) * h * (bpp / 8), '\x40');
    if (cut) b.resize(b.size() - cut);
    return b;
}

// Low byte first, as RIFF files store numbers. The braces build the string byte by byte, so zero
// bytes stay in it, where a C string would end at the first.
std::string U32(unsigned int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)}; }
std::string U16(unsigned int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
// Builds a sound's format chunk; its content is 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes, the size it
// states. Byte rate and frame size are derived from the other values, so they never contradict
// them: mono, 22050 Hz and 16 bits give 44100 and 2.
std::string Fmt(int format, int channels, int rate, int bits) {
    return "fmt " + U32(16) + U16(format) + U16(channels) + U32(rate) + U32(rate * channels * bits / 8) + U16(channels * bits / 8) + U16(bits);
}
// The size counts what follows it: the four letters of WAVE and the chunks, but not the eight
// bytes before.
std::string Wav(const std::string& chunks) { return "RIFF" + U32(static_cast<unsigned int>(4 + chunks.size())) + "WAVE" + chunks; }
const std::string kSamples = "data" + U32(4) + std::string("\1\2\3\4", 4);
}  // namespace

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class CDamagedFileTest : public CSceneFixture {};

TEST_F(CDamagedFileTest, EachReaderRejectsDamageWithAReason) {
    // Most limits are missed by a little, to test the edge. With 4 frames the keys run from 0 to
    // 3, so a key at 4 is refused; a face naming vertex 3 fails when there are three, counted from
    // 0. In Empty.wav a 16-bit stereo frame needs 4 bytes and the data has 2, so not one whole
    // frame is there. 1e40 is a fine number in text but too large for a float.
    const std::vector<tagDamage> cases = {
        // pictures
        {"Data\\P\\Empty.tga", ""},
        {"Data\\P\\ShortHeader.tga", std::string(10, '\0')},
        {"Data\\P\\Type.tga", Tga(4, 4, 7)},
        {"Data\\P\\Huge.tga", Tga(4, 4).replace(12, 4, std::string("\xff\xff\xff\xff", 4))},
        {"Data\\P\\Depth.tga", Tga(4, 4, 2, 12)},
        {"Data\\P\\Truncated.tga", Tga(8, 8, 2, 32, 5)},
        {"Data\\P\\Garbage.png", "\x89PNG\r\n\x1a\nnot really"},
        {"Data\\P\\Garbage.pcx", std::string(64, '\x0a')},
        // sounds
        {"Data\\S\\NotRiff.wav", "RIFX1234WAVEfmt "},
        {"Data\\S\\Short.wav", "RIFF"},
        {"Data\\S\\PastEnd.wav", Wav("fmt " + U32(4000) + "xx")},
        {"Data\\S\\NoFormat.wav", Wav(kSamples)},
        {"Data\\S\\Float.wav", Wav(Fmt(3, 1, 22050, 32) + kSamples)},
        {"Data\\S\\Channels.wav", Wav(Fmt(1, 6, 22050, 16) + kSamples)},
        {"Data\\S\\Bits.wav", Wav(Fmt(1, 1, 22050, 24) + kSamples)},
        {"Data\\S\\Rate.wav", Wav(Fmt(1, 1, 5, 16) + kSamples)},
        {"Data\\S\\NoData.wav", Wav(Fmt(1, 1, 22050, 16))},
        {"Data\\S\\Empty.wav", Wav(Fmt(1, 2, 22050, 16) + "data" + U32(2) + "ab")},
        // models
        {"Data\\M\\Magic.j3d", "J3X 1\n"},
        {"Data\\M\\Version.j3d", "J3D 99\n"},
        {"Data\\M\\Unknown.j3d", "J3D 1\nwobble 1 2 3\n"},
        {"Data\\M\\Parent.j3d", "J3D 1\nbone Head Neck 0 0 0\n"},
        {"Data\\M\\Twice.j3d", "J3D 1\nbone A - 0 0 0\nbone a - 0 0 0\n"},
        {"Data\\M\\BoxInverted.j3d", "J3D 1\npart P box min 1 1 1 max 0 2 2\n"},
        {"Data\\M\\BoxShort.j3d", "J3D 1\npart P box min 1 1 max 2 2 2\n"},
        {"Data\\M\\PartBone.j3d", "J3D 1\npart P sphere radius 1 bone Nope\n"},
        {"Data\\M\\Radius.j3d", "J3D 1\npart P sphere radius -1\n"},
        {"Data\\M\\Nan.j3d", "J3D 1\npart P sphere radius nan\n"},
        {"Data\\M\\Overflow.j3d", "J3D 1\nbone A - 1e40 0 0\n"},
        {"Data\\M\\MeshOpen.j3d", "J3D 1\npart P mesh\nv 0 0 0\n"},
        {"Data\\M\\MeshFace.j3d", "J3D 1\npart P mesh\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 0 1 3\nend\n"},
        {"Data\\M\\MeshEmpty.j3d", "J3D 1\npart P mesh\nend\n"},
        {"Data\\M\\Quote.j3d", "J3D 1\nproperty \"open\n"},
        {"Data\\M\\Binary.j3d", std::string("J3D 1\nbone A - 0 0 0\n\0\0\0", 24)},
        {"Data\\M\\KeyBone.j3d", "J3D 1\nbone A - 0 0 0\nframes 2\nkey B 0 rot 0 0 0\n"},
        {"Data\\M\\RangePast.j3d", "J3D 1\nbone A - 0 0 0\nframes 5\nkey A 0 rot 0 0 0\nrange open 0 9\n"},
        {"Data\\M\\RangeAlone.j3d", "J3D 1\nrange open 0 1\n"},
        {"Data\\M\\NodeDir.j3d", "J3D 1\nnode N pos 0 0 0 dir 0 0 0\n"},
        {"Data\\M\\Attr.j3d", "J3D 1\nnode N pos 0 0 0 colour 1 2 3\n"},
        {"Data\\M\\LongLine.j3d", "J3D 1\nproperty x " + std::string(5000, 'y') + "\n"},
        // animations
        {"Data\\A\\NoFrames.skl", "SKL 1\nkey A 0 rot 0 0 0\n"},
        {"Data\\A\\KeyPast.skl", "SKL 1\nframes 4\nkey A 4 rot 0 0 0\n"},
        {"Data\\A\\TooMany.skl", "SKL 1\nframes 99999\n"},
        {"Data\\A\\Rate.skl", "SKL 1\nframes 4 rate 0\n"},
        {"Data\\A\\RotShort.skl", "SKL 1\nframes 4\nkey A 0 rot 1 2\n"},
        {"Data\\A\\Magic.skl", "J3D 1\nframes 4\n"},
        // levels
        {"Data\\L\\NoTerrain\\level.ter", "LEVEL 1\ndescription x\n"},
        {"Data\\L\\Cells\\level.ter", "LEVEL 1\nterrain cells 5000 5000\n"},
        {"Data\\L\\Size\\level.ter", "LEVEL 1\nterrain cells 4 4 size 0\n"},
        {"Data\\L\\Layers\\level.ter", "LEVEL 1\nterrain cells 4 4\nlayer A\nlayer B\nlayer C\nlayer D\nlayer E\nlayer F\nlayer G\nlayer H\nlayer I\n"},
        {"Data\\L\\Water\\level.ter", "LEVEL 1\nterrain cells 4 4\nwater W box 10 10 0 0 surface 1\n"},
        {"Data\\L\\WaterSurface\\level.ter", "LEVEL 1\nterrain cells 4 4\nwater W circle 0 0 5\n"},
        {"Data\\L\\Scatter\\level.ter", "LEVEL 1\nterrain cells 4 4\nscatter T.j3d count 9999999\n"},
        {"Data\\L\\ScatterLayer\\level.ter", "LEVEL 1\nterrain cells 4 4\nscatter T.j3d count 5 layer Nope\n"},
        {"Data\\L\\Image\\level.ter", "LEVEL 1\nterrain cells 4 4\nheight image Missing.tga\n"},
        {"Data\\L\\Source\\level.ter", "LEVEL 1\nterrain cells 4 4\nheight fractal\n"},
        {"Data\\L\\Twice\\level.ter", "LEVEL 1\nterrain cells 4 4\nterrain cells 4 4\n"},
        {"Data\\L\\Fog\\level.ter", "LEVEL 1\nterrain cells 4 4\nfog 100 50\n"},
        {"Data\\L\\Light\\level.ter", "LEVEL 1\nterrain cells 4 4\nlight Sun dir 0 0 0\n"},
        // effects
        {"Data\\E\\Unknown.lay", "LAYER 1\nsparkle 1\n"},
        {"Data\\E\\Range.par", "PARTICLES 1\ncount -5\n"},
        {"Data\\E\\Count.par", "PARTICLES 1\nsize 1\n"},
        {"Data\\E\\Twice.fog", "FOG 1\nnear 1\nnear 2\n"},
        {"Data\\E\\Magic.rfx", "FOG 1\n"},
        {"Data\\E\\Texture.lay", "LAYER 1\ntexture a.tga\ntexture b.tga\n"},
        // not a kind of file the engine reads
        {"Data\\X\\Notes.txt", "hello"},
    };
    // Each path must be used once, since all the files are written before the first is loaded and
    // a second would replace the first. Levels are all called level.ter and so get a folder each.
    for (const auto& c : cases) PutBytes(c.file, std::vector<unsigned char>(c.bytes.begin(), c.bytes.end()));
    for (const auto& c : cases) {
        // The log keeps counting over the whole table, so each case is measured against the count
        // just before it.
        const int before = log.GetErrorCount();
        EXPECT_LT(world->LoadResource(c.file), 0) << c.file;
        // Checked before Place, which could log an error of its own and hide a silent
        // LoadResource.
        EXPECT_GT(log.GetErrorCount(), before) << c.file << ": no reason logged";
        EXPECT_LT(Place(c.file), 0) << c.file;
        // A refused file must not stay registered, or a later lookup by name would find a
        // half-read resource.
        EXPECT_LT(world->GetResourceByName(c.file), 0) << c.file;
    }
}

// A gap in what a file refers to is treated differently from damage in the file itself: the model
// loads, with exactly one warning and no error.
TEST_F(CDamagedFileTest, AModelWithAMissingTextureStillLoads) {
    Put("Data\\M\\Painted.j3d", "J3D 1\npart P box min 0 0 0 max 1 1 1 texture Gone.tga\n");
    EXPECT_GE(world->LoadResource("Data\\M\\Painted.j3d"), 0);
    EXPECT_EQ(log.GetErrorCount(), 0);
    EXPECT_EQ(log.GetWarningCount(), 1);
}
