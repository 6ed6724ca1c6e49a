/*
 * Checks how the user's folder is readied at start-up, from single file names up to the built
 * program. The first test feeds names to the matcher alone; the next two call PrepareUserFolder
 * directly on a temporary folder and compare its report with what is on disk. The last two go
 * through the command line, one in-process and read from its log, one as a child process read
 * through a pipe. PrepareUserFolder takes no path, so a CTempUserFolder must exist before it is
 * called.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <sys/wait.h>
#include <filesystem>
#include <fstream>
#include <string>
#include "app/UserFolder.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempUserFolder.h"

namespace fs = std::filesystem;

// A match needs a name before ".tmp-" and exactly six characters after it: "a1B2c" has five and
// "a1B2c3d" seven, so both fail. "ab/de1" has six but fails for its slash.
TEST(UserFolder, InterruptedSaveNames) {
    const struct {
        const char* name;
        bool expected;
    } cases[] = {
        {"Cfg.dat.tmp-a1B2c3", true}, {"Tester.pro.tmp-XXXXXX", true}, {"kestrelmark.log", false},
        {"Cfg.dat.tmp-a1B2c", false}, {"Cfg.dat.tmp-a1B2c3d", false}, {".tmp-abcdef", false},
        {"Cfg.dat.tmp-ab/de1", false}, {"notes.tmp-keep.txt", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsInterruptedSaveName(c.name), c.expected) << c.name;
}

// A new user folder gets the folders the game writes into, and what a killed save left goes,
// but only once it is older than any save still under way.
TEST(UserFolder, StartUpMakesTheGameFoldersAndRemovesStaleSaves) {
    CTempUserFolder outside;   // made first: the last one made is the user folder
    CTempUserFolder user;
    fs::create_directories(user.File("Profiles"));
    const std::string stale = user.File("Profiles/Tester.pro.tmp-Ab12Cd");
    const std::string fresh = user.File("Profiles/Cfg.dat.tmp-Zz99Yy");
    const std::string kept = user.File("Profiles/Tester.pro");
    for (const std::string& f : {stale, fresh, kept}) std::ofstream(f) << "x";
    // Only the age differs from the fresh file, whose name matches the pattern too.
    fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::minutes(5));
    // A link out of the user folder is not followed.
    const std::string far = outside.File("Other.pro.tmp-Ab12Cd");
    std::ofstream(far) << "x";
    // Name and age both qualify for removal, so this file survives only if the link is left alone.
    fs::last_write_time(far, fs::file_time_type::clock::now() - std::chrono::minutes(5));
    fs::create_directory_symlink(outside.Path(), user.File("Elsewhere"));

    const tagUserFolderReport report = PrepareUserFolder();
    EXPECT_TRUE(report.warnings.empty());
    // Fatal on a mismatch, because the next line reads notes[0].
    ASSERT_EQ(report.notes.size(), 1u);
    // The count is 1 for the stale file; taking the fresh or the linked one as well would raise
    // it.
    EXPECT_EQ(report.notes[0], "Removed 1 temporary file left by an interrupted save.");
    EXPECT_TRUE(fs::is_directory(user.File("Scrshots")));
    EXPECT_TRUE(fs::is_directory(user.File("Profiles")));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_TRUE(fs::exists(far));
    // Removes the link itself, not the folder it points to.
    fs::remove(user.File("Elsewhere"));
}

// A folder of another case is the one used: no second "Scrshots" beside "scrshots".
TEST(UserFolder, AnExistingFolderOfAnotherCaseIsKept) {
    CTempUserFolder user;
    fs::create_directories(user.File("scrshots"));
    EXPECT_TRUE(PrepareUserFolder().warnings.empty());
    // Holds only on a file system that tells case apart.
    EXPECT_FALSE(fs::exists(user.File("Scrshots")));
    EXPECT_TRUE(fs::is_directory(user.File("scrshots")));
}

TEST(UserFolder, TheProgramsStartUpReadiesTheFolderAndWarnsOfChangedOptions) {
    CTempUserFolder game;
    CTempUserFolder user(game.Path());
    const tagProgramRun run =
        RunStartUpInProcess(user.Path(), "-windowed -gametype:1 -maxplayers:99 -timelimit:5000", "3 close\n");
    EXPECT_TRUE(fs::is_directory(user.File("Scrshots")));
    EXPECT_TRUE(fs::is_directory(user.File("Profiles")));
    EXPECT_NE(run.log.find("-maxplayers:99 is out of 1..32: 32 is used."), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("-timelimit:5000 is out of 0..999: 999 is used."), std::string::npos) << run.log;
}

TEST(CommandLineHelp, PrintsTheOptionsAndEndsWithZero) {
    CTempUserFolder user;
    // The shell applies these assignments to the one command, so the test's own environment stays
    // unchanged.
    const std::string env = "HOME='" + user.Path() + "' XDG_CONFIG_HOME='" + user.Path() + "' XDG_DATA_HOME='" +
                            user.Path() + "' KESTRELMARK_HOME='" + user.Path() + "' ";
    FILE* pipe = ::popen((env + "'" KM_BINARY_DIR "/kestrelmark' -windowed --help").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof(buffer), pipe)) out.append(buffer, n);
    // The output is read to its end first, so the child cannot block on a full pipe. The result is
    // a wait status, not an exit code, hence the macros below.
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (const char* option : {"-windowed", "-connect:", "-gametype:", "-maxplayers:", "-firstmap:", "--help"})
        EXPECT_NE(out.find(option), std::string::npos) << option << "\n" << out;
    EXPECT_FALSE(fs::exists(user.File("kestrelmark.log")));   // nothing started
}
