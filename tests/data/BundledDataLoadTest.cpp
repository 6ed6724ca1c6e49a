/*
 * Loads the bundled game data through the real database code on a headless engine and expects
 * every checked file to load. Both tests first obtain a game folder that has the generated art,
 * either the build's own or a temporary copy filled by the content tool, and start the engine on
 * it. One then loads the general files, each level's prey and the trophy models while watching the
 * log's counts; the other follows the levels' dynamic object lists to their files.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "data/Database.h"
#include "data/DynamicObjectProfile.h"
#include "engine/Disk.h"
#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelWorld.h"
#include "game/Game.h"
#include "engine/Systems.h"
#include "tests/support/HeadlessEngine.h"

// POSIX leaves this declaration to the program; it hands the test's own environment to the spawned
// tool.
extern char** environ;

namespace fs = std::filesystem;

namespace {
// The bundled game folder with the art of the data's own recipes. When the build's game folder
// lacks that art, a copy gets it from the content tool.
class CBundledGame {
public:
    CBundledGame() {
        const std::string built = KM_GAME_DATA_DIR;
        // One model stands for all the generated art: if it is there, the build's folder is used
        // in place and copy stays empty, so the destructor deletes nothing.
        if (fs::exists(built + "/Data/Animals/Moose/Male.j3d")) {
            folder = built;
            return;
        }
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/kmdata-XXXXXX";
        if (!::mkdtemp(pattern)) return;
        copy = pattern;
        std::error_code ec;
        fs::copy(built, copy, fs::copy_options::recursive, ec);
        const std::string tool = std::string(KM_BINARY_DIR) + "/kmcontent";
        const std::string recipes = std::string(KM_FIXTURES_DIR) + "/../../tools/recipes/data";
        // Returning here leaves folder empty, which the tests assert on, while copy is already
        // set, so the destructor still removes the partial copy.
        if (ec || !fs::exists(tool)) return;
        char* argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>(recipes.c_str()), const_cast<char*>(copy.c_str()),
                        nullptr};
        pid_t pid = 0;
        if (::posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv, environ) != 0) return;
        int status = 0;
        // The copy becomes the game folder only after the tool has exited normally with status 0;
        // a tool killed by a signal fails WIFEXITED and leaves folder empty.
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) folder = copy;
    }
    ~CBundledGame() {
        std::error_code ec;
        if (!copy.empty()) fs::remove_all(copy, ec);
    }
    const std::string& Folder() const { return folder; }

private:
    // folder is what the tests read and is empty on failure; copy names the temporary directory
    // this object owns and deletes.
    std::string folder, copy;
};

// Picks log lines by their first letter, E or W. The assertions stream this text, so it is built
// only when one fails.
std::string ErrorsAndWarnings() {
    std::string out;
    CTextBuffer* text = g_pLog->LockText();
    for (int i = 0; i < text->GetLineCount(); ++i) {
        const char* line = text->GetLine(i);
        if (line && (line[0] == 'E' || line[0] == 'W')) out += std::string(line) + "\n";
    }
    g_pLog->UnlockText();
    return out;
}
}

TEST(BundledData, LoadsWholeWithNoErrorLogged) {
    CBundledGame bundled;
    ASSERT_FALSE(bundled.Folder().empty()) << "the content tool could not make the bundled art";
    // Declared after bundled and so destroyed before it: the engine is gone by the time a
    // temporary folder is deleted.
    CHeadlessEngine engine(bundled.Folder());
    ASSERT_TRUE(engine.Ok());
    CDatabase::SetUIBaseWidthForTests(800);
    {
        // The inner scope ends the game before the base width is reset and the engine goes down.
        CGame game;
        game.database = new CDatabase;
        CDatabase* db = game.database;
        std::atomic<float> progress{0.0f};
        ASSERT_EQ(game.LoadGeneralFiles(&progress), 1) << ErrorsAndWarnings();
        EXPECT_NEAR(progress.load(), 1.0f, 1e-3f);
        EXPECT_EQ(g_pLog->GetErrorCount(), 0) << ErrorsAndWarnings();
        EXPECT_EQ(g_pLog->GetWarningCount(), 0) << ErrorsAndWarnings();

        EXPECT_GE(db->GetAnimalCount(), 11);
        EXPECT_GE(db->GetItemCount(), 26);
        ASSERT_NE(db->GetHunterProfile(), nullptr);
        EXPECT_GE(db->GetHunterProfile()->modelCount, 4);
        for (COrvelResource* body : db->GetHunterModels()->models) EXPECT_NE(body, nullptr);
        for (COrvelResource* hands : db->GetHunterModels()->hands) EXPECT_NE(hands, nullptr);
        for (int a = 0; a < HUNTER_ANIM_COUNT; ++a) EXPECT_NE(db->GetHunterModels()->animations[a], nullptr) << a;

        // Every level's prey names a species whose files load, and each is released again.
        int levels = 0;
        for (int i = 0; i < db->GetLevelCount(); ++i) {
            const std::string folder = db->GetLevel(i)->folder;
            if (folder.find("PineLake") != std::string::npos) continue;   // the engine's own test level
            ++levels;
            SCOPED_TRACE(db->GetLevel(i)->description);
            ASSERT_GT(db->GetLevelEntryCount(i), 0);
            for (int j = 0; j < db->GetLevelEntryCount(i); ++j) {
                CPreyEntry entry;
                ASSERT_EQ(db->GetLevelEntry(i, j, &entry), 1);
                EXPECT_NE(db->GetAnimalProfile(entry.name), nullptr) << entry.name;
                EXPECT_EQ(db->LoadAnimalFiles(entry.name), 1) << entry.name << "\n" << ErrorsAndWarnings();
                EXPECT_GT(entry.groups, 0) << entry.name;
            }
            db->FreeAnimalFiles();
        }
        // Without a minimum, a database with no levels would skip the loop and pass.
        EXPECT_GE(levels, 2);
        float trophies = 0.0f;
        db->LoadTrophyModels(&trophies);
        EXPECT_FLOAT_EQ(trophies, 1.0f);
        db->FreeTrophyModels();
        // Checked again because the prey and trophy files were loaded after the first count.
        EXPECT_EQ(g_pLog->GetErrorCount(), 0) << ErrorsAndWarnings();
    }
    CDatabase::SetUIBaseWidthForTests(0);
}

TEST(BundledData, DynamicObjectProfilesRead) {
    CBundledGame bundled;
    ASSERT_FALSE(bundled.Folder().empty()) << "the content tool could not make the bundled art";
    CHeadlessEngine engine(bundled.Folder());
    ASSERT_TRUE(engine.Ok());
    CDatabase db;
    ASSERT_GE(db.LoadLevels("Data\\Levels"), 2);
    int withObjects = 0;
    for (int i = 0; i < db.GetLevelCount(); ++i) {
        const CLevelInfo* level = db.GetLevel(i);
        for (int k = 0; k < level->propertyCount; ++k) {
            // The property's value is the path of the level's object list; levels without the
            // property are passed over.
            if (std::string(level->propertyNames[k]) != "DYNAMIC_OBJS") continue;
            std::vector<CDynamicObjectProfile> list;
            ASSERT_EQ(ReadDynamicObjectProfile(level->propertyValues[k], list, g_pDisk, g_pLog), 1);
            EXPECT_FALSE(list.empty());
            for (const CDynamicObjectProfile& object : list)
                for (const std::string& file : object.files) EXPECT_GE(db.LoadFile(file.c_str()), 0) << file;
            // Counts properties found, so the check below fails if the loop had nothing to read.
            ++withObjects;
        }
    }
    EXPECT_GE(withObjects, 2);
}
