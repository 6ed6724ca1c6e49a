#pragma once
// A hunt stepped frame by frame on the bundled data: the headless engine (null backend) in
// a fresh user folder, a game object with the general files loaded, a current player, a
// level, the session's two sides as a single-player hunt has them, the local hunter placed
// where his spawn puts him, and an input script that the null backend plays frame by frame.
#include <memory>
#include <string>
#include <vector>
#include "tests/support/HeadlessEngine.h"

class CAnimal;
class CDatabase;
class CGame;
class CHunter;
class CHunterRecord;

class CHuntHarness {
public:
    CHuntHarness();
    ~CHuntHarness();
    CHuntHarness(const CHuntHarness&) = delete;
    CHuntHarness& operator=(const CHuntHarness&) = delete;

    bool Ok() const { return ok; }
    CGame* Game() const { return game.get(); }
    CDatabase* Db() const;
    CHeadlessEngine& Engine() { return engine; }
    // Why the set-up failed, for the assertion message.
    const std::string& Why() const { return why; }

    // The level of that description, without its animal groups (tests place the animals).
    bool LoadLevel(const char* description);
    int LevelIndex(const char* description) const;
    // The current player's hunter (or the given record) as the local hunter at a point on the
    // ground, facing heading (degrees). Null when CreateHunter refused him.
    CHunter* SpawnLocalHunter(float x, float z, float heading, CHunterRecord* record = nullptr);
    // An animal of a species, initialised at a point; null when Init refused it.
    CAnimal* SpawnAnimal(const char* species, int gender, float size, float x, float z);
    // The animal dies of a shot of that distance (world units) by the hunter.
    void KillFor(CAnimal* animal, CHunter* hunter, float distance);
    // A dry stretch of level ground from (x, z) that far north: eye lines over it run at the
    // height of a standing animal's body. False when the level has none.
    bool FindLevelGround(float length, float* x, float* z) const;
    // The world position of an animal's bone in its current pose.
    bool BonePosition(CAnimal* animal, const char* bone, float out[3]) const;
    // Holds an animal where it stands (its body is not stepped) or lets it go again.
    static void HoldStill(CAnimal* animal, int on);
    // Saves the players as the game does and reads the files back with the game's own reader:
    // the current player's hunter of the current mode as the file holds him. False (and why in
    // Why()) when the save, the read or the hunter fails.
    bool ReadBackCurrentHunter(CHunterRecord* out);

    // The input script, in the null backend's format, played from the next frame on. It goes
    // through a file named by KESTRELMARK_SCRIPT, as a run of the program reads it.
    bool SetScript(const std::string& script);
    // Steps the game's frame that many times with a fixed frame time.
    void Step(int frames, float frameTime = 1.0f / 30.0f);
    int Frame() const { return frame; }
    // The hunt's message lines so far.
    std::vector<std::string> Messages() const;

private:
    CHeadlessEngine engine;
    std::unique_ptr<CGame> game;
    bool ok = false;
    std::string why;
    int frame = 0;
};
