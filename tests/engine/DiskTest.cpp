/*
 * Tests CDisk on real temporary folders, one standing for the installed game and one for the
 * user's own files. Helpers put files, links and zip packs there directly through the host, and
 * CDisk then looks them up by game paths with backslashes and any case. Reads try the user folder,
 * then the game folder, then the loaded packs, while writes and deletes go to the user folder
 * alone. Roots and packs are shared by all CDisk objects, whereas open handles and search results
 * are used through one object, so packs must be loaded before their entries can be found.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <zip.h>
#include "engine/Disk.h"
#include "tests/support/TempUserFolder.h"

namespace fs = std::filesystem;

namespace {
// mkdtemp replaces the X characters in place, so the pattern must be a writable array. An empty
// string means that the folder could not be made.
std::string MakeTempDir() {
    char pattern[] = "/tmp/kmdisk-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    return made ? made : "";
}

// Goes around CDisk on purpose, so that a test can fill either root, including the game folder
// that CDisk does not write to. Missing parent folders are made first.
void WriteHostFile(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A missing file reads as an empty string here, so absence has to be checked with fs::exists.
std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A zip archive holding the given entries (name, text).
void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, text] : entries) {
        // A trailing slash marks a folder entry, which has no data to attach.
        if (name.back() == '/') {
            ASSERT_GE(zip_dir_add(zip, name.c_str(), ZIP_FL_ENC_UTF_8), 0);
            continue;
        }
        // libzip reads the data at zip_close, so it must outlive the source: copy it.
        void* copy = std::malloc(text.size() + 1);
        std::memcpy(copy, text.data(), text.size());
        // The final 1 hands the malloc block to libzip, which frees it, so it must not be freed
        // here as well.
        zip_source_t* source = zip_source_buffer(zip, copy, text.size(), 1);
        ASSERT_NE(source, nullptr);
        ASSERT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
    }
    // The archive is written at this point, so the entries are not on disk before the close
    // succeeds.
    ASSERT_EQ(zip_close(zip), 0);
}

// A game folder and a user folder of their own for each test.
class DiskTest : public ::testing::Test {
protected:
    DiskTest() : game(MakeTempDir()), user(game) {}
    ~DiskTest() override {
        std::error_code ec;
        fs::remove_all(game, ec);
    }

    // Reads a whole file through a CDisk; "<none>" when it cannot be opened.
    std::string ReadGame(CDisk& disk, const char* path) {
        const int h = disk.Open(path, CDisk::MODE_READ);
        if (h < 0) return "<none>";
        const int size = disk.GetSize(h);
        // A size of zero or less gives an empty string, which keeps a negative value from becoming
        // a huge allocation.
        std::string text(size > 0 ? size : 0, '\0');
        const int ok = disk.Read(h, text.data(), size);
        disk.Close(h);
        return ok ? text : "<read failed>";
    }

    // Returns 1 when the file opened and the write succeeded. The content appears under its final
    // name at Close, so the result of Write is kept until after that call.
    int WriteGame(CDisk& disk, const char* path, const std::string& text) {
        const int h = disk.Open(path, CDisk::MODE_WRITE);
        if (h < 0) return 0;
        const int ok = disk.Write(h, text.data(), static_cast<int>(text.size()));
        disk.Close(h);
        return ok;
    }

    // Members are built in the order of declaration, and user is constructed from game, so game
    // has to stay first.
    std::string game;
    CTempUserFolder user;
};
}

TEST_F(DiskTest, MatchesBackslashPathsWithoutCase) {
    WriteHostFile(game + "/Data/Animals/Moose/Profile.txt", "moose");
    CDisk disk;
    EXPECT_EQ(ReadGame(disk, "Data\\Animals\\Moose\\Profile.txt"), "moose");
    EXPECT_EQ(ReadGame(disk, "DATA\\animals\\MOOSE\\profile.TXT"), "moose");
    EXPECT_EQ(ReadGame(disk, "data/animals/moose/profile.txt"), "moose");
    // A leading dot folder and a doubled separator are dropped from the path.
    EXPECT_EQ(ReadGame(disk, ".\\Data\\\\Animals\\Moose\\Profile.txt"), "moose");
    EXPECT_EQ(ReadGame(disk, "Data\\Animals\\Elk\\Profile.txt"), "<none>");
    EXPECT_EQ(ReadGame(disk, "Data\\Animals"), "<none>");   // a folder is not a file
    EXPECT_EQ(CDisk::Exists("data\\ANIMALS\\moose\\Profile.txt"), 1);
}

TEST_F(DiskTest, UserFolderComesFirstAndTakesEveryWrite) {
    WriteHostFile(game + "/Profiles/Cfg.dat", "installed");
    CDisk disk;
    EXPECT_EQ(ReadGame(disk, "Profiles\\Cfg.dat"), "installed");
    // No such file exists in the user folder yet, so the new one takes the lower-case spelling of
    // this call and not the spelling of the installed file.
    ASSERT_EQ(WriteGame(disk, "profiles\\cfg.dat", "mine"), 1);
    EXPECT_EQ(ReadGame(disk, "Profiles\\Cfg.dat"), "mine");
    EXPECT_EQ(ReadHostFile(game + "/Profiles/Cfg.dat"), "installed");   // the install stays as it was
    EXPECT_EQ(ReadHostFile(user.Path() + "/profiles/cfg.dat"), "mine");

    // Writing a file found only in the game folder creates it in the user folder.
    WriteHostFile(game + "/Data/Settings.txt", "game");
    ASSERT_EQ(CDisk::WriteFileAtomic("Data\\Settings.txt", "user", 4), 1);
    EXPECT_EQ(ReadHostFile(game + "/Data/Settings.txt"), "game");
    EXPECT_EQ(ReadHostFile(user.Path() + "/Data/Settings.txt"), "user");

    // Deleting never touches the game folder.
    EXPECT_EQ(CDisk::Delete("Data\\Settings.txt"), 1);
    // The second delete reports 0 although the game folder still has the file, because only the
    // user's copy counts.
    EXPECT_EQ(CDisk::Delete("Data\\Settings.txt"), 0);
    EXPECT_TRUE(fs::exists(game + "/Data/Settings.txt"));
}

TEST_F(DiskTest, WritesReplaceTheFileOnlyWhenClosed) {
    CDisk disk;
    ASSERT_EQ(WriteGame(disk, "Profiles\\Bob.pro", "old"), 1);
    {
        // The inner scope ends the life of this object while its write handle is still open.
        CDisk other;
        const int h = other.Open("Profiles\\Bob.pro", CDisk::MODE_WRITE);
        ASSERT_GE(h, 0);
        ASSERT_EQ(other.Write(h, "new", 3), 1);
        EXPECT_EQ(ReadGame(disk, "Profiles\\Bob.pro"), "old");   // still the old file while writing
        EXPECT_EQ(other.Read(h, nullptr, 0), 0);                 // no reading from a write handle
        // The object goes away without Close: the half-written file is abandoned.
    }
    EXPECT_EQ(ReadGame(disk, "Profiles\\Bob.pro"), "old");
    // No temporary files are left behind.
    int files = 0;
    // Bob.pro is the one file expected, so a leftover from the abandoned write would raise the
    // count to 2.
    for (const auto& entry : fs::directory_iterator(user.Path() + "/Profiles")) files += entry.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST_F(DiskTest, PathsNeverLeaveTheirRoot) {
    WriteHostFile(game + "/secret.txt", "secret");
    WriteHostFile(game + "/Data/x.txt", "x");
    // The list covers climbing out at the start and from inside a folder, absolute paths with
    // either slash, and a drive letter. The last path would end up inside the root, yet it is
    // refused too, since any parent step is rejected without working out where it leads.
    const char* refused[] = {"..\\secret.txt", "Data\\..\\..\\secret.txt", "/etc/passwd", "\\etc\\passwd",
                             "C:\\Windows\\win.ini", "Data/../x.txt"};
    CDisk disk;
    for (const char* path : refused) {
        EXPECT_LT(disk.Open(path, CDisk::MODE_READ), 0) << path;
        EXPECT_LT(disk.Open(path, CDisk::MODE_WRITE), 0) << path;
        // An empty string is how ResolveWrite reports a refused path.
        EXPECT_EQ(CDisk::ResolveWrite(path), "") << path;
        EXPECT_EQ(CDisk::WriteFileAtomic(path, "x", 1), 0) << path;
    }
    // A write that climbed one level out of the user folder would have landed here.
    EXPECT_FALSE(fs::exists(fs::path(user.Path()).parent_path() / "secret.txt"));
}

TEST_F(DiskTest, LinksOutOfTheUserFolderAreRefused) {
    const std::string outside = MakeTempDir();
    WriteHostFile(outside + "/stolen.txt", "private");
    fs::create_directories(user.Path() + "/Data");
    fs::create_symlink(outside + "/stolen.txt", user.Path() + "/Data/link.txt");
    // Here the folder itself is the link, so a check of the last path part alone would miss it.
    fs::create_symlink(outside, user.Path() + "/Profiles");
    // The target does not exist, so a plain existence check sees nothing here, while opening the
    // link for writing would create the file outside.
    fs::create_symlink(outside + "/missing.txt", user.Path() + "/Data/dangling.txt");

    CDisk disk;
    EXPECT_EQ(ReadGame(disk, "Data\\link.txt"), "<none>");
    EXPECT_EQ(ReadGame(disk, "Profiles\\stolen.txt"), "<none>");
    EXPECT_EQ(WriteGame(disk, "Profiles\\Bob.pro", "x"), 0);
    // The missing subfolder matters as well: making it before checking the link would leave a
    // folder outside.
    EXPECT_EQ(WriteGame(disk, "Profiles\\Sub\\Bob.pro", "x"), 0);
    EXPECT_EQ(CDisk::ResolveWrite("Data\\link.txt"), "");
    EXPECT_EQ(CDisk::ResolveWrite("Data\\dangling.txt"), "");
    EXPECT_EQ(CDisk::WriteFileAtomic("Profiles\\a.pro", "x", 1), 0);
    // A return value of 0 does not prove that nothing happened, so the outside folder is checked
    // for files, folders and changed content.
    EXPECT_FALSE(fs::exists(outside + "/Bob.pro"));
    EXPECT_FALSE(fs::exists(outside + "/Sub"));
    EXPECT_FALSE(fs::exists(outside + "/a.pro"));
    EXPECT_FALSE(fs::exists(outside + "/missing.txt"));
    EXPECT_EQ(ReadHostFile(outside + "/stolen.txt"), "private");

    // A link that stays inside the user folder is fine.
    WriteHostFile(user.Path() + "/Data/real.txt", "inside");
    fs::create_symlink(user.Path() + "/Data/real.txt", user.Path() + "/Data/alias.txt");
    EXPECT_EQ(ReadGame(disk, "Data\\alias.txt"), "inside");
    std::error_code ec;
    fs::remove_all(outside, ec);
}

TEST_F(DiskTest, PacksAreReadAfterTheFolders) {
    // The entries set up a plain file, a name that also exists in the game folder, a folder entry,
    // and a name that climbs out of the root and must not become reachable.
    WriteZip(game + "/Data.spk", {{"Data/Packed/Inside.txt", "packed"},
                                  {"Data/Both.txt", "from pack"},
                                  {"Data/Folder/", ""},
                                  {"../escape.txt", "never"}});
    // The upper-case extension must be recognised too. Both packs hold Inside.txt, and Data.spk
    // sorts before Z-extra.ZIP, so its text "packed" is the one expected.
    WriteZip(game + "/Z-extra.ZIP", {{"Data/Packed/Inside.txt", "second pack"}, {"Extra.txt", "extra"}});
    WriteHostFile(game + "/broken.zip", "this is not a zip archive");
    WriteHostFile(game + "/Data/Both.txt", "from folder");

    CDisk disk;
    // Packs lying in the game folder have no effect until LoadPacks has run.
    EXPECT_EQ(ReadGame(disk, "Data\\Packed\\Inside.txt"), "<none>");
    disk.LoadPacks(".");
    EXPECT_EQ(CDisk::GetPackCount(), 2);   // the damaged one is skipped
    disk.LoadPacks(".\\");                  // loading again adds nothing
    EXPECT_EQ(CDisk::GetPackCount(), 2);

    EXPECT_EQ(ReadGame(disk, "DATA\\packed\\inside.TXT"), "packed");   // packs in name order
    EXPECT_EQ(ReadGame(disk, "Extra.txt"), "extra");
    EXPECT_EQ(ReadGame(disk, "Data\\Both.txt"), "from folder");
    EXPECT_EQ(ReadGame(disk, "escape.txt"), "<none>");
    EXPECT_EQ(CDisk::Exists("data\\packed\\inside.txt"), 1);

    std::vector<unsigned char> whole;
    ASSERT_EQ(CDisk::ReadWholeFile("Data\\Packed\\Inside.txt", whole), 1);
    EXPECT_EQ(std::string(whole.begin(), whole.end()), "packed");

    // Reading a pack file in pieces, and past its end.
    const int h = disk.Open("Data\\Packed\\Inside.txt", CDisk::MODE_READ);
    ASSERT_GE(h, 0);
    EXPECT_EQ(disk.GetSize(h), 6);
    char part[4] = {0};
    EXPECT_EQ(disk.Read(h, part, 3), 1);
    EXPECT_STREQ(part, "pac");
    // Three of the six bytes are left, so a request for four fails as a whole instead of reporting
    // a shorter read.
    EXPECT_EQ(disk.Read(h, part, 4), 0);
    disk.Close(h);

    // Packs belong to the roots: new roots start without them.
    CDisk::SetRoots(game, user.Path());
    EXPECT_EQ(CDisk::GetPackCount(), 0);
}

TEST_F(DiskTest, FindAllFilesCoversFoldersAndPacks) {
    WriteHostFile(game + "/Data/Items/Rifle/Profile.txt", "g");
    WriteHostFile(game + "/Data/Items/Bow/Deep/PROFILE.TXT", "g");
    WriteHostFile(game + "/Data/Items/Bow/Other.txt", "g");
    WriteHostFile(user.Path() + "/Data/Items/Rifle/Profile.txt", "u");   // the same file, listed once
    WriteHostFile(user.Path() + "/Data/Items/Knife/profile.txt", "u");
    WriteHostFile(game + "/Data/Animals/Moose/Profile.txt", "not below the folder");
    // ItemsExtra begins with the same letters as Items but is another folder, so the match must
    // end at a separator.
    WriteZip(game + "/Data.spk", {{"Data/Items/Scope/Profile.txt", "p"}, {"Data/ItemsExtra/Profile.txt", "p"}});
    CDisk disk;
    disk.LoadPacks(".");

    // The four are Bow, Knife, Rifle and Scope. Rifle exists in both roots and counts once, and
    // PROFILE.TXT matches because case is ignored.
    ASSERT_EQ(disk.FindAllFiles("Data\\Items", "Profile.txt"), 4);
    char buffer[260];
    std::vector<std::string> found;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(disk.GetFoundFile(i, buffer, sizeof(buffer)), 1);
        found.push_back(buffer);
    }
    // Results are sorted across all sources and keep the spelling found on disk or in the pack,
    // with backslashes and the searched folder in front.
    const std::vector<std::string> expected = {"Data\\Items\\Bow\\Deep\\PROFILE.TXT", "Data\\Items\\Knife\\profile.txt",
                                               "Data\\Items\\Rifle\\Profile.txt", "Data\\Items\\Scope\\Profile.txt"};
    EXPECT_EQ(found, expected);
    // A found path must be usable for opening as it stands, whichever source it came from.
    for (const auto& path : found) EXPECT_NE(ReadGame(disk, path.c_str()), "<none>") << path;

    EXPECT_EQ(disk.GetFoundFile(4, buffer, sizeof(buffer)), 0);
    // The first path has 31 characters, so ten bytes cannot hold it, and the call returns 0
    // instead of giving a cut path.
    EXPECT_EQ(disk.GetFoundFile(0, buffer, 10), 0);   // too long for the buffer
    EXPECT_EQ(disk.FindAllFiles("Data\\Nothing", "Profile.txt"), 0);
    EXPECT_EQ(disk.FindAllFiles("..\\", "Profile.txt"), 0);
}

TEST_F(DiskTest, ListFilesKeepsToTheFolderAndItsPattern) {
    const std::string outside = MakeTempDir();
    WriteHostFile(outside + "/Far.pro", "x");
    const std::string u = user.Path() + "/Profiles";
    WriteHostFile(u + "/b.PRO", "u");
    WriteHostFile(u + "/A.pro", "u");
    WriteHostFile(u + "/notes.txt", "u");
    WriteHostFile(u + "/Old.pro/Inner.pro", "u");     // a folder the pattern finds
    WriteHostFile(u + "/Plain/Hidden.pro", "u");      // one it does not
    WriteHostFile(u + "/Other/Real.pro", "u");
    fs::create_symlink(outside + "/Far.pro", u + "/Far.pro");          // out of the folder
    fs::create_symlink(u + "/Other/Real.pro", u + "/Near.pro");        // inside
    fs::create_symlink(u + "/A.pro", u + "/Plain/Twin.pro");
    // This link points back to its own ancestor, so following it would make the search go round in
    // circles.
    fs::create_directory_symlink(u, u + "/Old.pro/Loop.pro");         // never followed
    fs::create_directory_symlink(outside, u + "/Away.pro");
    WriteHostFile(game + "/Profiles/a.pro", "g");     // the user folder's copy wins
    WriteHostFile(game + "/Profiles/Game.pro", "g");
    WriteZip(game + "/P.spk", {{"Profiles/Packed.pro", "p"}, {"Profiles/Plain/Deep.pro", "p"}});
    CDisk disk;
    disk.LoadPacks(".");

    using List = std::vector<std::string>;
    const int roots = CDisk::LIST_USER_FOLDER | CDisk::LIST_GAME_FOLDER | CDisk::LIST_PACKS;
    // Old.pro is entered because its name fits the pattern, while Plain and Other are left out.
    // Far.pro and Away.pro fit too but lead outside. Names are relative to the listed folder.
    EXPECT_EQ(CDisk::ListFiles("Profiles\\", "*.pro", CDisk::LIST_USER_FOLDER | CDisk::LIST_MATCHING_SUBFOLDERS),
              (List{"A.pro", "b.PRO", "Near.pro", "Old.pro\\Inner.pro"}));
    // Results come in groups, first the user folder, then the game folder, then the packs, each
    // sorted without regard to case. The game's a.pro is dropped because the user's A.pro has the
    // same name.
    EXPECT_EQ(CDisk::ListFiles("profiles", "*.PRO", roots),
              (List{"A.pro", "b.PRO", "Near.pro", "Game.pro", "Packed.pro"}));
    // With all subfolders searched, Plain\Twin.pro appears under its own name although it links to
    // A.pro, so duplicates are judged by path and not by target.
    EXPECT_EQ(CDisk::ListFiles("Profiles", "*.pro", roots | CDisk::LIST_SUBFOLDERS),
              (List{"A.pro", "b.PRO", "Near.pro", "Old.pro\\Inner.pro", "Other\\Real.pro", "Plain\\Hidden.pro",
                    "Plain\\Twin.pro", "Game.pro", "Packed.pro", "Plain\\Deep.pro"}));
    // The question mark stands for exactly one character, so Near.pro does not fit.
    EXPECT_EQ(CDisk::ListFiles("Profiles", "?.pro", CDisk::LIST_USER_FOLDER), (List{"A.pro", "b.PRO"}));
    EXPECT_EQ(CDisk::ListFiles("..", "*", roots | CDisk::LIST_SUBFOLDERS), List{});
    // The pattern would accept everything, but the folder named here is itself a link to the
    // outside.
    EXPECT_EQ(CDisk::ListFiles("Away.pro", "*", CDisk::LIST_USER_FOLDER), List{});

    // A folder of the user folder that is a link out of it is not searched at all.
    fs::create_directory_symlink(outside, user.Path() + "/Linked");
    EXPECT_EQ(CDisk::ListFiles("Linked", "*", CDisk::LIST_USER_FOLDER), List{});
    std::error_code ec;
    fs::remove_all(outside, ec);
}

// A header read gives the file's first bytes and its whole size, from either root or a pack,
// found as every read finds it; what is no regular file is no file, and a pipe never blocks.
TEST_F(DiskTest, FileStartsAreReadWithTheirWholeSize) {
    WriteHostFile(game + "/Data/Art/Big.tga", std::string(1000, 'g'));
    WriteHostFile(game + "/Data/Art/Small.tga", "tiny");
    WriteHostFile(user.Path() + "/Data/Art/Mine.tga", "user's own picture");
    WriteZip(game + "/Art.spk", {{"Data/Packed/Inside.tga", "packed picture"}});
    // Opening a pipe for reading normally waits for a writer, and none exists here, so a wrong
    // open would hang the test.
    ASSERT_EQ(::mkfifo((game + "/Data/Art/Pipe.tga").c_str(), 0644), 0);
    CDisk disk;
    disk.LoadPacks(".");
    const struct {
        const char* path;
        int ok;
        const char* start;
        size_t size;
    } cases[] = {
        {"Data\\Art\\Big.tga", 1, "gggggggg", 1000},
        {"data\\ART\\big.TGA", 1, "gggggggg", 1000},
        {"Data\\Art\\Small.tga", 1, "tiny", 4},
        {"Data\\Art\\Mine.tga", 1, "user's o", 18},
        {"Data\\Packed\\Inside.tga", 1, "packed p", 14},
        {"Data\\Art\\Missing.tga", 0, "", 0},
        {"Data\\Art", 0, "", 0},
        {"Data\\Art\\Pipe.tga", 0, "", 0},
    };
    for (int pass = 0; pass < 2; ++pass) {
        // Outside a load and inside one, where look-ups are kept.
        std::optional<CDisk::CLoadScope> load;
        // The scope lasts until the end of this pass, so all cases of the second pass share the
        // kept look-ups, including those for missing files.
        if (pass == 1) load.emplace();
        for (const auto& c : cases) {
            std::vector<unsigned char> start;
            // The odd starting value shows that a failed call sets the size to 0 and does not just
            // leave it alone.
            size_t size = 12345;
            // Eight bytes are requested: Big.tga gives eight with a size of 1000, while Small.tga
            // has four and gives just those.
            EXPECT_EQ(CDisk::ReadFileStart(c.path, 8, start, &size), c.ok) << c.path;
            EXPECT_EQ(std::string(start.begin(), start.end()), c.start) << c.path;
            EXPECT_EQ(size, c.size) << c.path;
            std::vector<unsigned char> whole;
            // The whole-file read and the handle read below must agree with the header read on
            // what counts as a file.
            EXPECT_EQ(CDisk::ReadWholeFile(c.path, whole), c.ok) << c.path;
            EXPECT_EQ(whole.size(), c.size) << c.path;
            EXPECT_EQ(ReadGame(disk, c.path) != "<none>", c.ok == 1) << c.path;
        }
    }
}
