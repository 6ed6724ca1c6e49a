/*
 * Maps game paths to host files under two roots and does the reading, writing and searching on
 * them. A path is split into components, and each is matched against the real folder entries,
 * which gives the spelling on disk. The roots are shared by the whole process and must be set
 * through InitRoots or SetRoots before a path can resolve; open handles and search results belong
 * to one CDisk object.
 */
#include "engine/Disk.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

struct CDisk::OpenFile {
    std::FILE* file = nullptr;
    int mode = 0;
};

namespace {
// Empty until SetRoots runs; ResolveIn and ResolveWrite answer an empty path for an empty root.
std::string gameFolder;
std::string userFolder;

// Splits a game path ("Data\Animals\x.txt" or "Data/Animals/x.txt") into components.
// Returns false for paths that would climb out of the root.
bool SplitGamePath(const char* path, std::vector<std::string>& parts) {
    parts.clear();
    if (!path) return false;
    std::string current;
    for (const char* p = path;; ++p) {
        const char c = *p;
        // The closing NUL counts as a separator, so the last component is stored too.
        // "Data\.\Moose//x.txt" gives Data, Moose, x.txt.
        if (c == '\\' || c == '/' || c == 0) {
            // Refused even where the path would stay inside, as in "a\..\b". parts may then be
            // half filled, so callers must check the answer first.
            if (current == "..") return false;
            if (!current.empty() && current != ".") parts.push_back(current);
            current.clear();
            if (c == 0) break;
        } else {
            current += c;
        }
    }
    return true;
}

// Finds a component in a folder without regard to case; empty when missing.
std::string MatchComponent(const std::string& folder, const std::string& name) {
    const std::string exact = folder + "/" + name;
    struct stat st;
    // The exact spelling is tried first: it saves reading the folder, and it wins when two entries
    // differ only in case.
    if (::stat(exact.c_str(), &st) == 0) return exact;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return {};
    std::string result;
    while (dirent* entry = ::readdir(dir)) {
        if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
            result = folder + "/" + entry->d_name;
            break;
        }
    }
    ::closedir(dir);
    return result;
}

// Each match, in its spelling on disk, becomes the folder for the next component. With no parts
// the answer is the root itself, which FindAllFiles uses to search a whole root.
std::string ResolveIn(const std::string& root, const std::vector<std::string>& parts) {
    if (root.empty()) return {};
    std::string current = root;
    for (const auto& part : parts) {
        current = MatchComponent(current, part);
        if (current.empty()) return {};
    }
    return current;
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}

CDisk::CDisk() = default;

CDisk::~CDisk() {
    for (OpenFile* f : files) {
        if (f) {
            if (f->file) std::fclose(f->file);
            delete f;
        }
    }
}

void CDisk::InitRoots() {
    std::string game;
    // A variable that is set but empty counts as unset, here and for the user folder.
    if (const char* env = std::getenv("KESTRELMARK_GAME"); env && *env) {
        game = env;
    } else {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        // A Game folder beside the executable comes before the built-in path; the plain "Game" at
        // the end depends on the working directory.
        if (!ec && fs::is_directory(exe.parent_path() / "Game", ec)) {
            game = (exe.parent_path() / "Game").string();
        }
#ifdef KM_SOURCE_GAME_DIR
        if (game.empty()) game = KM_SOURCE_GAME_DIR;
#endif
        if (game.empty()) game = "Game";
    }
    std::string user;
    if (const char* env = std::getenv("KESTRELMARK_HOME"); env && *env) {
        user = env;
    } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        user = std::string(xdg) + "/kestrelmark";
    } else {
        const char* home = std::getenv("HOME");
        user = std::string(home ? home : ".") + "/.local/share/kestrelmark";
    }
    SetRoots(game, user);
}

void CDisk::SetRoots(const std::string& game, const std::string& user) {
    gameFolder = game;
    userFolder = user;
    std::error_code ec;
    // The error code keeps a failure from throwing. The roots are set regardless.
    fs::create_directories(userFolder, ec);
}

const std::string& CDisk::GetGameFolder() { return gameFolder; }

const std::string& CDisk::GetUserFolder() { return userFolder; }

std::string CDisk::ResolveRead(const char* path) {
    std::vector<std::string> parts;
    if (!SplitGamePath(path, parts) || parts.empty()) return {};
    // Each root is resolved from its top, so a user folder that holds Data\Animals but not the
    // file falls through to the game folder. A file in both is taken from the user folder.
    for (const std::string* root : {&userFolder, &gameFolder}) {
        std::string found = ResolveIn(*root, parts);
        if (!found.empty() && IsRegularFile(found)) return found;
    }
    return {};
}

std::string CDisk::ResolveWrite(const char* path, bool makeFolders) {
    std::vector<std::string> parts;
    if (userFolder.empty() || !SplitGamePath(path, parts) || parts.empty()) return {};
    std::string current = userFolder;
    // Walks the folders only; the last component is handled below, since it need not exist yet.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        std::string next = MatchComponent(current, parts[i]);
        if (next.empty()) {
            next = current + "/" + parts[i];
            if (!makeFolders) return {};
            // EEXIST is fine: something else may have made the folder since the look-up.
            if (::mkdir(next.c_str(), 0755) != 0 && errno != EEXIST) return {};
        }
        current = next;
    }
    // An existing file is reused under its own spelling, so writing "save.dat" over "Save.dat"
    // does not make a second file.
    std::string leaf = MatchComponent(current, parts.back());
    return leaf.empty() ? current + "/" + parts.back() : leaf;
}

int CDisk::Exists(const char* path) { return ResolveRead(path).empty() ? 0 : 1; }

int CDisk::Delete(const char* path) {
    std::vector<std::string> parts;
    if (!SplitGamePath(path, parts) || parts.empty()) return 0;
    // Only the user folder is looked at. Once a user copy is gone, a game file of the same path is
    // found by reads again.
    std::string found = ResolveIn(userFolder, parts);
    if (found.empty() || !IsRegularFile(found)) return 0;
    return ::unlink(found.c_str()) == 0 ? 1 : 0;
}

int CDisk::WriteFileAtomic(const char* path, const void* data, int size) {
    if (size < 0) return 0;
    std::string target = ResolveWrite(path, true);
    if (target.empty()) return 0;
    // Kept beside the target because a rename replaces a file in one step only within the same
    // file system.
    std::string temp = target + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return 0;
    bool ok = size == 0 || std::fwrite(data, 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
    // The call stands left of && so that it runs even after a failure; otherwise the file could
    // stay open. The fsync comes before the rename, so the new name does not appear ahead of its
    // data.
    ok = std::fflush(f) == 0 && ok;
    ok = ::fsync(::fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return 0;
    }
    return 1;
}

int CDisk::ReadWholeFile(const char* path, std::vector<unsigned char>& out) {
    // Cleared first, so a failure leaves out empty. An empty file also does, but answers 1.
    out.clear();
    std::string host = ResolveRead(path);
    if (host.empty()) return 0;
    std::ifstream in(host, std::ios::binary);
    if (!in) return 0;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return 1;
}

int CDisk::Open(const char* path, int mode) {
    std::string host = (mode & MODE_WRITE) ? ResolveWrite(path, true) : ResolveRead(path);
    if (host.empty()) return -1;
    std::FILE* f = std::fopen(host.c_str(), (mode & MODE_WRITE) ? "wb" : "rb");
    if (!f) return -1;
    auto* entry = new OpenFile{f, mode};
    // The lowest free slot is reused: with 0, 1 and 2 open, closing 1 makes the next Open answer
    // 1. A caller must therefore forget a handle once it is closed.
    for (size_t i = 0; i < files.size(); ++i) {
        if (!files[i]) { files[i] = entry; return static_cast<int>(i); }
    }
    files.push_back(entry);
    return static_cast<int>(files.size() - 1);
}

int CDisk::GetSize(int handle) {
    if (handle < 0 || handle >= static_cast<int>(files.size()) || !files[handle]) return -1;
    std::FILE* f = files[handle]->file;
    long here = std::ftell(f);
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    // Puts the position back, so asking for the size between two reads does not disturb them.
    std::fseek(f, here, SEEK_SET);
    return size > 0x7FFFFFFF ? -1 : static_cast<int>(size);
}

int CDisk::Read(int handle, void* buffer, int size) {
    if (handle < 0 || handle >= static_cast<int>(files.size()) || !files[handle] || size < 0) return 0;
    if (size == 0) return 1;
    // A short read answers 0, yet the buffer may be partly filled and the position has moved.
    return std::fread(buffer, 1, static_cast<size_t>(size), files[handle]->file) == static_cast<size_t>(size) ? 1 : 0;
}

int CDisk::Write(int handle, const void* buffer, int size) {
    if (handle < 0 || handle >= static_cast<int>(files.size()) || !files[handle] || size < 0) return 0;
    if (!(files[handle]->mode & MODE_WRITE)) return 0;
    if (size == 0) return 1;
    return std::fwrite(buffer, 1, static_cast<size_t>(size), files[handle]->file) == static_cast<size_t>(size) ? 1 : 0;
}

void CDisk::Close(int handle) {
    if (handle < 0 || handle >= static_cast<int>(files.size()) || !files[handle]) return;
    std::fclose(files[handle]->file);
    delete files[handle];
    // The slot is emptied, not erased, because erasing would shift the handles after it.
    files[handle] = nullptr;
}

void CDisk::LoadPacks(const char*) {}

int CDisk::FindAllFiles(const char* folder, const char* fileName) {
    found.clear();
    std::vector<std::string> parts;
    if (!SplitGamePath(folder, parts)) return 0;
    std::string prefix;
    // Rebuilds the folder in game form: "Data/Animals/" becomes "Data\Animals".
    for (const auto& p : parts) prefix += (prefix.empty() ? "" : "\\") + p;
    for (const std::string* root : {&userFolder, &gameFolder}) {
        std::string base = ResolveIn(*root, parts);
        if (base.empty()) continue;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(base, fs::directory_options::skip_permission_denied, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) break;
            if (!it->is_regular_file(ec)) continue;
            if (::strcasecmp(it->path().filename().c_str(), fileName) != 0) continue;
            // Taken relative to base, so the result starts with the caller's spelling of the
            // folder: "data" and Moose/Profile.txt give "data\Moose\Profile.txt".
            std::string rel = fs::relative(it->path(), base, ec).string();
            for (char& c : rel) if (c == '/') c = '\\';
            std::string game = prefix.empty() ? rel : prefix + "\\" + rel;
            bool dup = false;
            // Compared without case, like the look-ups. The user folder is searched first, so its
            // spelling is the one kept.
            for (const auto& f : found) dup = dup || ::strcasecmp(f.c_str(), game.c_str()) == 0;
            if (!dup) found.push_back(game);
        }
    }
    return static_cast<int>(found.size());
}

int CDisk::GetFoundFile(int index, char* buffer, int size) {
    if (index < 0 || index >= static_cast<int>(found.size()) || !buffer || size <= 0) return 0;
    // The NUL needs room too: a path of 22 characters needs a size of at least 23.
    if (static_cast<int>(found[index].size()) >= size) return 0;
    std::memcpy(buffer, found[index].c_str(), found[index].size() + 1);
    return 1;
}
