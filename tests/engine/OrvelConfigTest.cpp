/*
 * Checks how settings get into a configuration and back out: from a file, from text in memory, and
 * through the Apply calls. Loading is lenient, pulling a readable value to a supported one and
 * keeping the default for an unreadable one. Applying is strict: an unsupported value is refused
 * and the settings stay as they were. When a target is set, it is asked too, and the new values
 * are stored only if it accepts.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include "engine/Disk.h"
#include "engine/OrvelConfig.h"
#include "tests/support/TempUserFolder.h"

namespace fs = std::filesystem;

namespace {
std::string MakeTempDir() {
    // mkdtemp writes the generated name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/kmcfg-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return made ? made : "";
}

struct GameAndUser {
    GameAndUser() : game(MakeTempDir()), user(game) {}
    ~GameAndUser() {
        // With an error code remove_all reports failure without throwing, which matters inside a
        // destructor.
        std::error_code ec;
        fs::remove_all(game, ec);
    }
    // Must stay declared before user: members are built in declaration order, and user is built
    // from this path.
    std::string game;
    CTempUserFolder user;
};

COrvelConfig Loaded(const std::string& text) {
    COrvelConfig config;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one to
    // return. Text with unusable lines still loads with 1.
    EXPECT_EQ(config.LoadText(text.data(), static_cast<int>(text.size())), 1);
    return config;
}

// Refuses while accept is 0 and records what it was asked, so a test can see that the proposed
// values reached it even though they were not kept.
class RefusingTarget : public COrvelConfigTarget {
public:
    int ApplyMode(int group, const tagOrvelSettings& next, float* progress) override {
        lastGroup = group;
        lastWidth = next.width;
        if (progress) *progress = 0.5f;
        return accept;
    }
    int accept = 0, lastGroup = -1, lastWidth = 0;
};
}

TEST(OrvelConfig, SaveAndLoadRoundTripInTheUserFolder) {
    GameAndUser roots;
    COrvelConfig config;
    tagOrvelSettings* s = config.GetSettings();
    s->width = 1024;
    s->height = 768;
    s->colourBits = 16;
    s->masterVolume = 0.35f;
    s->shadowDetail = 128;
    s->shadowSize = 256;
    s->shadowRange = 1.0f;
    s->modelDetail = 3;
    s->gamma = 0.625f;
    ASSERT_EQ(config.Save("Orvel.cfg"), 1);
    // The two roots are separate folders, so this pair shows that saving writes to the user's and
    // leaves the game's alone.
    EXPECT_TRUE(fs::exists(roots.user.File("Orvel.cfg")));
    EXPECT_FALSE(fs::exists(roots.game + "/Orvel.cfg"));

    COrvelConfig again;
    // Spelled in another case than it was saved, so the lookup has to ignore case even where the
    // file system does not.
    ASSERT_EQ(again.Load("orvel.CFG"), 1);
    const tagOrvelSettings* t = again.GetSettings();
    EXPECT_EQ(t->width, 1024);
    EXPECT_EQ(t->height, 768);
    EXPECT_EQ(t->colourBits, 16);
    EXPECT_FLOAT_EQ(t->masterVolume, 0.35f);
    EXPECT_EQ(t->shadowDetail, 128);
    EXPECT_EQ(t->shadowSize, 256);
    EXPECT_FLOAT_EQ(t->shadowRange, 1.0f);
    EXPECT_EQ(t->modelDetail, 3);
    EXPECT_FLOAT_EQ(t->gamma, 0.625f);
    EXPECT_EQ(t->samplingRate, 44100);   // untouched values keep their defaults

    COrvelConfig missing;
    EXPECT_EQ(missing.Load("Orvel_default.cfg"), 0);
    EXPECT_EQ(missing.GetSettings()->width, 800);
}

TEST(OrvelConfig, ValuesAreClampedAndJunkIgnored) {
    // The member pointer lets one loop check different int fields; float settings need their own
    // lines below. Rates snap by distance: 30000 is 7950 from 22050 but 14100 from 44100.
    struct Case {
        const char* text;
        int tagOrvelSettings::*field;
        int expected;
    } cases[] = {
        {"width = 99999", &tagOrvelSettings::width, 7680},
        {"width = 10", &tagOrvelSettings::width, 320},
        {"  WIDTH\t=  1280  \r", &tagOrvelSettings::width, 1280},
        {"width = abc", &tagOrvelSettings::width, 800},           // unreadable: default stays
        {"width 1280", &tagOrvelSettings::width, 800},            // no "="
        {"# width = 1280", &tagOrvelSettings::width, 800},        // comment
        {"widthx = 1280", &tagOrvelSettings::width, 800},         // unknown key
        {"sampling_rate = 30000", &tagOrvelSettings::samplingRate, 22050},   // nearest supported rate
        {"sampling_rate = 1", &tagOrvelSettings::samplingRate, 11025},
        {"colour_bits = 24", &tagOrvelSettings::colourBits, 16},
        {"texture_max_size = 1000", &tagOrvelSettings::textureMaxSize, 1024},
        {"model_detail = 7", &tagOrvelSettings::modelDetail, 3},
        {"stereo = -4", &tagOrvelSettings::stereo, 0},
        {"height = 1e400", &tagOrvelSettings::height, 600},     // not a finite number
    };
    // The temporary configuration lives until the comparison is done, so reading through its
    // settings pointer is valid here. Keeping that pointer for a later statement would not be.
    for (const Case& c : cases) EXPECT_EQ(Loaded(c.text).GetSettings()->*c.field, c.expected) << c.text;
    EXPECT_FLOAT_EQ(Loaded("master_volume = -1").GetSettings()->masterVolume, 0.0f);
    EXPECT_FLOAT_EQ(Loaded("master_volume = 7.5").GetSettings()->masterVolume, 1.0f);
    // NaN compares false with both limits, so it can't be clamped like the two volumes above; the
    // default 0.5 stays.
    EXPECT_FLOAT_EQ(Loaded("gamma = nan").GetSettings()->gamma, 0.5f);
    // The last line has no line break and must still be read, after an empty line and a comment.
    COrvelConfig several = Loaded("width=640\nheight=480\n\n#x\nvsync=1");
    EXPECT_EQ(several.GetSettings()->height, 480);
    EXPECT_EQ(several.GetSettings()->vsync, 1);
}

TEST(OrvelConfig, ApplyChecksValuesAndAsksTheTarget) {
    COrvelConfig config;
    EXPECT_EQ(config.ApplySoundMode(22050, 8, 0, 0.5f), 1);
    EXPECT_EQ(config.GetSettings()->samplingRate, 22050);
    // A file's 30000 would be moved to 22050, but here 12345 is turned down and the earlier rate
    // remains.
    EXPECT_EQ(config.ApplySoundMode(12345, 8, 0, 0.5f), 0);
    EXPECT_EQ(config.GetSettings()->samplingRate, 22050);
    EXPECT_EQ(config.ApplyShadowMode(128, 256, 1.75f, 1), 1);
    EXPECT_EQ(config.ApplyVideoMode(1024, 768, 32, 0.5f, 1, 0, 0), 1);
    EXPECT_EQ(config.GetSettings()->width, 1024);
    EXPECT_EQ(config.ApplyVideoMode(1024, 768, 24, 0), 0);

    float progress = 0;
    // No target is set yet, so the call succeeds by itself and still has to bring progress to 1.
    EXPECT_EQ(config.ApplyTextureMode(16, 1, config.GetSettings()->textureFilter, 1, 512, &progress), 1);
    EXPECT_EQ(progress, 1.0f);
    EXPECT_EQ(config.GetSettings()->textureMaxSize, 512);

    RefusingTarget target;
    config.SetTarget(&target);
    EXPECT_EQ(config.ApplyVideoMode(640, 480, 16, 0), 0);
    EXPECT_EQ(target.lastGroup, ORVEL_MODE_VIDEO);
    EXPECT_EQ(target.lastWidth, 640);
    EXPECT_EQ(config.GetSettings()->width, 1024);   // refused: the old mode stays
    target.accept = 1;
    EXPECT_EQ(config.ApplyVideoMode(640, 480, 16, 0), 1);
    EXPECT_EQ(config.GetSettings()->width, 640);
    // target is declared after config and so destroyed first; this keeps config from holding a
    // pointer to a dead object.
    config.SetTarget(nullptr);
}
