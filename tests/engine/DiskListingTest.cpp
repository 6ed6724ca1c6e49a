#include <gtest/gtest.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>
#include "engine/Disk.h"
#include "tests/support/TempUserFolder.h"

namespace fs = std::filesystem;

namespace {
// Folder listings are kept only for folders that did not change just before they were read;
// a test's fresh folders are dated back so that theirs are kept.
struct timespec Ago(int seconds) {
    struct timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    now.tv_sec -= seconds;
    return now;
}

void DateFolder(const std::string& folder, const struct timespec& when) {
    const struct timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

std::string Resolved(const char* path) {
    const std::string host = CDisk::ResolveRead(path);
    return host.empty() ? "<none>" : fs::path(host).filename().string();
}

class DiskListingTest : public ::testing::Test {
protected:
    DiskListingTest() : game(MakeGame()), user(game) {
        fs::create_directories(user.File("Profiles"));
        std::ofstream(user.File("Profiles/Anna.plr")) << "anna";
        profiles = user.File("Profiles");
        stamp = Ago(10);
        DateFolder(profiles, stamp);
    }
    ~DiskListingTest() override {
        std::error_code ec;
        fs::remove_all(game, ec);
    }
    static std::string MakeGame() {
        char pattern[] = "/tmp/kmlisting-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return made ? made : "";
    }

    std::string game;
    CTempUserFolder user;
    std::string profiles;
    struct timespec stamp = {};
};
}  // namespace

// Each change below is followed by dating the folder back to the time its listing was read
// with, as a change within one tick of the file system's clock would leave it: only the
// program's own note of the write can tell the listing is old.
TEST_F(DiskListingTest, ACachedListingSeesFilesTheProgramWritesAndRemoves) {
    // Looked up in another case: the listing of the folder is read and kept.
    EXPECT_EQ(Resolved("PROFILES\\anna.PLR"), "Anna.plr");
    EXPECT_EQ(Resolved("Profiles\\bert.plr"), "<none>");

    const std::string bert = "bert";
    ASSERT_EQ(CDisk::WriteFileAtomic("Profiles\\Bert.plr", bert.data(), static_cast<int>(bert.size())), 1);
    DateFolder(profiles, stamp);
    EXPECT_EQ(Resolved("profiles\\BERT.plr"), "Bert.plr");

    ASSERT_EQ(CDisk::Delete("profiles\\ANNA.plr"), 1);
    DateFolder(profiles, stamp);
    EXPECT_EQ(Resolved("PROFILES\\anna.PLR"), "<none>");
    EXPECT_EQ(Resolved("profiles\\bert.PLR"), "Bert.plr");

    // A file written through an open handle, and a folder the write makes.
    CDisk disk;
    const int h = disk.Open("Profiles\\Saves\\Cara.sav", CDisk::MODE_WRITE);
    ASSERT_GE(h, 0);
    ASSERT_TRUE(disk.Write(h, "cara", 4));
    disk.Close(h);
    DateFolder(profiles, stamp);
    EXPECT_EQ(Resolved("profiles\\SAVES\\cara.SAV"), "Cara.sav");
}

TEST_F(DiskListingTest, AFolderChangedByAnotherProgramIsReadAgain) {
    EXPECT_EQ(Resolved("profiles\\dora.plr"), "<none>");
    std::ofstream(user.File("Profiles/Dora.plr")) << "dora";
    DateFolder(profiles, Ago(5));   // a later change time than the kept listing's
    EXPECT_EQ(Resolved("profiles\\DORA.PLR"), "Dora.plr");
    // A folder that changed just now is read every time, so the next change is seen at once.
    std::ofstream(user.File("Profiles/Emil.plr")) << "emil";
    EXPECT_EQ(Resolved("profiles\\emil.PLR"), "Emil.plr");
    std::ofstream(user.File("Profiles/Finn.plr")) << "finn";
    EXPECT_EQ(Resolved("profiles\\FINN.plr"), "Finn.plr");
}

TEST_F(DiskListingTest, WholeFilesReadAsTheyAreOnDisk) {
    std::vector<unsigned char> out;
    std::string big(200000, 'x');
    big[199999] = 'y';
    std::ofstream(user.File("Profiles/Big.bin"), std::ios::binary) << big;
    std::ofstream(user.File("Profiles/Empty.bin"), std::ios::binary);
    ASSERT_EQ(CDisk::ReadWholeFile("profiles\\big.BIN", out), 1);
    EXPECT_EQ(std::string(out.begin(), out.end()), big);
    ASSERT_EQ(CDisk::ReadWholeFile("Profiles\\Empty.bin", out), 1);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(CDisk::ReadWholeFile("Profiles\\None.bin", out), 0);
}

// In a load, look-ups and listings are kept for the load, yet the program's own writes and
// deletes show at once; another program's change shows once the load is over.
TEST_F(DiskListingTest, ALoadKeepsItsLookUpsButSeesItsOwnWrites) {
    auto listed = [] {
        std::string names;
        for (const std::string& f : CDisk::ListFiles("Profiles", "*.plr", CDisk::LIST_USER_FOLDER))
            names += (names.empty() ? "" : " ") + f;
        return names;
    };
    {
        CDisk::CLoadScope load;
        EXPECT_EQ(Resolved("PROFILES\\anna.PLR"), "Anna.plr");
        EXPECT_EQ(Resolved("Profiles\\Bert.plr"), "<none>");
        EXPECT_EQ(listed(), "Anna.plr");

        const std::string bert = "bert";
        ASSERT_EQ(CDisk::WriteFileAtomic("Profiles\\Bert.plr", bert.data(), static_cast<int>(bert.size())), 1);
        DateFolder(profiles, stamp);
        EXPECT_EQ(Resolved("profiles\\BERT.plr"), "Bert.plr");
        EXPECT_EQ(listed(), "Anna.plr Bert.plr");
        std::vector<unsigned char> bytes;
        ASSERT_EQ(CDisk::ReadWholeFile("Profiles\\bert.PLR", bytes), 1);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), bert);

        ASSERT_EQ(CDisk::Delete("profiles\\ANNA.plr"), 1);
        DateFolder(profiles, stamp);
        EXPECT_EQ(Resolved("PROFILES\\anna.PLR"), "<none>");
        EXPECT_EQ(CDisk::Exists("Profiles\\Anna.plr"), 0);
        EXPECT_EQ(listed(), "Bert.plr");

        // Another program's file, in a folder changed later than its kept listing.
        EXPECT_EQ(Resolved("Profiles\\Cara.plr"), "<none>");
        std::ofstream(user.File("Profiles/Cara.plr")) << "cara";
        DateFolder(profiles, Ago(5));
        EXPECT_EQ(Resolved("Profiles\\Cara.plr"), "<none>");
    }
    EXPECT_EQ(Resolved("profiles\\cara.PLR"), "Cara.plr");
    EXPECT_EQ(listed(), "Bert.plr Cara.plr");
}
