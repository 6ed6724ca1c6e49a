/*
 * Follows picture, sound and model files from disk into the world and out again. A test writes its
 * files into the fixture's folder, loads or places them through the world, and looks up the
 * resulting ids in the static texture and sound tables. Loads of one file are counted, so a table
 * entry lives until the last release. Sounds placed as models also depend on the fixture's clock,
 * which the tests step by hand.
 */
#include "tests/engine/scene/SceneFixture.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/SoundTable.h"
#include "engine/core/TextureTable.h"

using CResourceTest = CSceneFixture;

TEST_F(CResourceTest, PicturesLoadOnceByNameAndGoWithTheirLastRelease) {
    PutBytes("Data\\Art\\Pic.tga", Picture(8, 4));
    EXPECT_LT(world->GetResourceByName("Data\\Art\\Pic.tga"), 0);   // finds, never loads
    // This load and the next make a count of two on one handle: the release by handle leaves one,
    // the release by name takes the last.
    const int a = world->LoadResource("Data\\Art\\Pic.tga");
    ASSERT_GE(a, 0);
    const int b = world->LoadResource("data/art/PIC.TGA");   // same file, any case or slash
    EXPECT_EQ(a, b);
    EXPECT_EQ(world->GetResourceByName("DATA\\ART\\pic.tga"), a);
    COrvelResource* r = world->GetResourceObject(a);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetWidth(), 8);
    EXPECT_EQ(r->GetHeight(), 4);
    EXPECT_EQ(r->GetHandle(), a);
    // Taken while the resource lives, because after the last release the handle answers -1 and the
    // table could not be asked about this entry.
    const int tex = world->GetTextureId(a);
    ASSERT_GE(tex, 0);
    const tagTexture* t = CTextureTable::Get().Find(tex);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 8);
    EXPECT_EQ(t->rgba.size(), 8u * 4u * 4u);
    EXPECT_EQ(t->rgba[0], 0);            // first pixel, red
    // Picture() fills byte i with i * 7, and pixel 3 starts at byte 12, so its green is byte 13:
    // 91. Swapped channels or flipped rows would show in these two checks.
    EXPECT_EQ(t->rgba[4 * 3 + 1], 7 * 13);   // pixel 3, green

    world->ReleaseResource(a);
    EXPECT_EQ(world->GetResourceByName("Data\\Art\\Pic.tga"), a);   // one load left
    world->ReleaseResourceByName("Data\\Art\\Pic.tga");
    EXPECT_LT(world->GetResourceByName("Data\\Art\\Pic.tga"), 0);
    EXPECT_EQ(world->GetResourceObject(a), nullptr);
    EXPECT_EQ(CTextureTable::Get().Find(tex), nullptr);
    EXPECT_EQ(world->GetTextureId(a), -1);
    world->ReleaseResource(a);   // harmless once gone
    EXPECT_EQ(log.GetErrorCount(), 0);
}

TEST_F(CResourceTest, SoundsKeepFrequencyLengthAndLoop) {
    PutBytes("Data\\Sounds\\Beep.wav", Tone(11025, 0.5f));
    PutBytes("Data\\Sounds\\Hum.wav", Tone(22050, 0.25f, 1));
    const int beep = world->LoadResource("Data\\Sounds\\Beep.wav");
    const int hum = world->LoadResource("Data\\Sounds\\Hum.wav");
    ASSERT_GE(beep, 0);
    ASSERT_GE(hum, 0);
    const tagSoundData* s = CSoundTable::Get().Find(world->GetSoundId(beep));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->frequency, 11025u);
    EXPECT_NEAR(s->GetLength(), 0.5f, 0.001f);
    EXPECT_EQ(s->loop, 0);
    // For a sound, GetHeight() carries the length. Tone() cuts 5512.5 samples to 5512, which last
    // 499.95 ms, so 500 needs rounding, not truncation.
    EXPECT_EQ(world->GetResourceObject(beep)->GetHeight(), 500);   // milliseconds
    EXPECT_EQ(CSoundTable::Get().Find(world->GetSoundId(hum))->loop, 1);
    EXPECT_EQ(world->GetSoundIdByName("data\\sounds\\beep.wav"), world->GetSoundId(beep));
    EXPECT_LT(world->GetSoundIdByName("Data\\Sounds\\Missing.wav"), 0);
    EXPECT_LT(world->GetSoundId(world->LoadResource("Data\\Sounds\\Missing.wav")), 0);
    EXPECT_EQ(log.GetErrorCount(), 0);   // a missing file is no error of the engine's
}

// A sound's samples are the bytes of its data chunk, whole frames only, wherever the chunk
// lies among the others (padded odd chunks before and after it).
TEST_F(CResourceTest, SoundSamplesAreTheBytesOfTheDataChunk) {
    auto u32 = [](size_t v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)}; };
    // The size field counts the body without its pad byte, so a reader must add the pad itself to
    // find the next chunk: the body "odd" writes size 3 but takes 4 bytes.
    auto chunk = [&](const char* id, const std::string& body) {
        return std::string(id, 4) + u32(body.size()) + body + (body.size() % 2 ? std::string(1, '\0') : "");
    };
    const std::string fmt = chunk("fmt ", std::string("\1\0\2\0\x22\x56\0\0\x88\x58\1\0\4\0\x10\0", 16));
    std::string samples;
    // i * 7 alone repeats every 256 bytes; adding i / 256 shifts each block by one, so a copy that
    // starts 256 bytes off is noticed.
    for (int i = 0; i < 4003; ++i) samples += static_cast<char>((i * 7 + i / 256) & 0xFF);
    const struct {
        const char* file;
        std::string bytes;
        // A frame is two channels of two bytes, so 4003 bytes hold 1000 frames and keep 4000, and
        // 6 bytes hold one frame and keep 4.
        size_t kept;   // whole 4-byte frames
    } cases[] = {
        {"Data\\Sounds\\Plain.wav", fmt + chunk("data", samples.substr(0, 4000)), 4000},
        {"Data\\Sounds\\Listed.wav", chunk("LIST", "INFOname") + fmt + chunk("junk", "odd") + chunk("data", samples) +
                                           chunk("smpl", std::string(36, '\0')), 4000},
        {"Data\\Sounds\\Short.wav", fmt + chunk("data", samples.substr(0, 6)), 4},
    };
    for (const auto& c : cases) {
        // The RIFF size covers the four letters of WAVE and the chunks, but not the eight bytes of
        // the RIFF tag and the size itself.
        const std::string file = "RIFF" + u32(c.bytes.size() + 4) + "WAVE" + c.bytes;
        PutBytes(c.file, std::vector<unsigned char>(file.begin(), file.end()));
        const int h = world->LoadResource(c.file);
        ASSERT_GE(h, 0) << c.file;
        const tagSoundData* s = CSoundTable::Get().Find(world->GetSoundId(h));
        ASSERT_NE(s, nullptr) << c.file;
        EXPECT_EQ(s->channels, 2) << c.file;
        EXPECT_EQ(s->frequency, 22050u) << c.file;
        EXPECT_EQ(std::string(s->samples.begin(), s->samples.end()), samples.substr(0, c.kept)) << c.file;
    }
    EXPECT_EQ(log.GetErrorCount(), 0);
}

TEST_F(CResourceTest, OneShotSoundVanishesAfterItsLength) {
    PutBytes("Data\\Sounds\\Shot.wav", Tone(22050, 0.5f));
    const int h = Place("Data\\Sounds\\Shot.wav", 10, 0, 10);
    ASSERT_GE(h, 0);
    COrvelModelInstance* inst = world->GetModelInstance(h);
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(inst->GetKind(), KIND_SOUND);
    inst->SetScale(0.5f);
    EXPECT_GE(inst->GetPlaybackChannel(), 0);
    EXPECT_FALSE(backend.sndfx.playedSounds.empty());
    // 0.3 s of the 0.5 s have passed here, so the update must leave the sound; the second step
    // makes 0.6 s and ends it.
    clock->Advance(0.3);
    world->UpdateScene(-1);
    EXPECT_NE(world->GetModelInstance(h), nullptr);
    clock->Advance(0.3);
    EXPECT_EQ(world->GetModelInstance(h), nullptr);   // done, even before the scene update
    world->UpdateScene(-1);
    EXPECT_EQ(world->GetModelInstance(h), nullptr);
    world->ReleaseModel(h);   // harmless on a vanished handle
    // The sound file goes with its last user.
    EXPECT_LT(world->GetResourceByName("Data\\Sounds\\Shot.wav"), 0);
}

TEST_F(CResourceTest, LoopingSoundChildPlaysUntilDetached) {
    PutBytes("Data\\Sounds\\Loop.wav", Tone(22050, 0.1f, 1));
    Put("Data\\M\\Box.j3d", "J3D 1\npart Body box min -1 -1 -1 max 1 1 1\n");
    const int h = Place("Data\\M\\Box.j3d");
    COrvelModelInstance* inst = world->GetModelInstance(h);
    ASSERT_NE(inst, nullptr);
    const int child = inst->AttachChild("Data\\Sounds\\Loop.wav", -1, 0);
    ASSERT_GE(child, 0);
    const int channel = inst->GetChild(child)->GetPlaybackChannel();
    // Fifty lengths of the 0.1 s sound: without its loop flag it would be gone by now, as a
    // one-shot is.
    clock->Advance(5.0);
    world->UpdateScene(-1);
    ASSERT_NE(inst->GetChild(child), nullptr);
    tagPlaybackSettings ps;
    EXPECT_TRUE(backend.sndfx.GetPlaybackSettings(channel, &ps));
    inst->DetachChild(child);
    EXPECT_EQ(inst->GetChild(child), nullptr);
    EXPECT_FALSE(backend.sndfx.GetPlaybackSettings(channel, &ps));   // stopped
}

TEST_F(CResourceTest, ScenesHaveTheirOwnModelsAndCamera) {
    Put("Data\\M\\Box.j3d", "J3D 1\npart Body box min -1 -1 -1 max 1 1 1\n");
    EXPECT_EQ(world->GetActiveScene(), 0);
    const int menu = world->CreateScene(0);
    const int preview = world->CreateScene(1);
    ASSERT_GT(menu, 0);
    ASSERT_GT(preview, 0);
    EXPECT_NE(menu, preview);
    // Models go into the scene that is active when they are placed: this one into scene 0, the
    // next into the menu scene.
    const int inLevel = Place("Data\\M\\Box.j3d");
    EXPECT_TRUE(world->SetActiveScene(menu));
    EXPECT_EQ(world->GetActiveScene(), menu);
    const float cam[3] = {1, 2, 3};
    world->SetCameraPosition(cam);
    const int inMenu = Place("Data\\M\\Box.j3d");
    EXPECT_NE(inLevel, inMenu);   // handles are unique across scenes
    int walked = 0;
    // GetNextModelInstance() takes no argument, so the world itself keeps the place of the walk.
    // Meeting one model shows that the one in scene 0 is left out.
    for (COrvelModelInstance* i = world->GetFirstModelInstance(); i; i = world->GetNextModelInstance()) {
        EXPECT_EQ(i->GetModelHandle(), inMenu);
        ++walked;
    }
    EXPECT_EQ(walked, 1);
    world->SetActiveScene(0);
    float p[3];
    world->GetCameraPosition(p);
    // The menu's camera was moved to x 1; scene 0 still has its own at 0.
    EXPECT_EQ(p[0], 0.0f);
    world->ReleaseModel(inMenu);   // works whatever scene is active
    EXPECT_EQ(world->GetModelInstance(inMenu), nullptr);
    world->DestroyScene(preview);
    EXPECT_FALSE(world->SetActiveScene(preview));
    EXPECT_EQ(world->GetActiveScene(), 0);
    world->DestroyScene(0);   // the level scene stays
    EXPECT_NE(world->GetModelInstance(inLevel), nullptr);
}
