#include "engine/Disk.h"
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <zip.h>
#include "engine/Strings.h"

namespace fs = std::filesystem;

namespace {
struct DiskFile {
    std::FILE* file = nullptr;            // the temporary file (write)
    int fd = -1;                          // plain file (read)
    long long size = -1;                  // plain file (read): its size when opened
    int mode = 0;
    bool inMemory = false;                // a pack entry, read whole at Open
    std::vector<unsigned char> data;
    size_t position = 0;
    std::string tempPath, targetPath;     // write mode
    bool failed = false;                  // a write failed: Close keeps the old file
    int error = 0;                        // errno of the first failed write
};

// Why this thread's last write failed, for the caller's message; failures counted for the exit.
thread_local std::string t_writeError;
std::atomic<int> writeFailures{0};

std::string userFolderProblem;   // why the user folder could not be made

// counted: a write that is lost (an open, a whole file, a close); a failed Write is counted
// by its Close.
void WriteFailed(const std::string& why, bool counted = true) {
    t_writeError = why.empty() ? std::string(std::strerror(EIO)) : why;
    if (counted) ++writeFailures;
}
bool WriteFailedErrno(int error, bool counted = true) {
    WriteFailed(std::strerror(error ? error : EIO), counted);
    return false;
}

std::string gameFolder;
std::string userFolder;
std::string userFolderReal;   // the user folder with every link resolved

// Splits a game path ("Data\Animals\x.txt" or "Data/Animals/x.txt") into components.
// Returns false for paths that would leave the root: "..", or an absolute or drive path.
bool SplitGamePath(const char* path, std::vector<std::string>& parts) {
    parts.clear();
    if (!path) return false;
    if (path[0] == '/' || path[0] == '\\') return false;
    if (((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':') return false;
    for (const char* p = path;;) {
        const char* end = p;
        while (*end && *end != '\\' && *end != '/') ++end;
        const size_t n = static_cast<size_t>(end - p);
        if (n == 2 && p[0] == '.' && p[1] == '.') return false;
        if (n > 0 && !(n == 1 && p[0] == '.')) parts.emplace_back(p, n);
        if (!*end) break;
        p = end + 1;
    }
    return true;
}

std::string JoinKey(const std::vector<std::string>& parts) {
    std::string key;
    for (const auto& p : parts) {
        if (!key.empty()) key += '/';
        key += LowerCopy(p);
    }
    return key;
}

std::string RealPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return {};
    std::string r = real;
    std::free(real);
    return r;
}

// True when host path (which exists) resolves to a place inside the user folder.
bool InsideUserFolder(const std::string& hostPath) {
    if (userFolderReal.empty()) return false;
    const std::string real = RealPath(hostPath);
    if (real.empty()) return false;
    if (real == userFolderReal) return true;
    return real.size() > userFolderReal.size() && real.compare(0, userFolderReal.size(), userFolderReal) == 0 &&
           (userFolderReal.back() == '/' || real[userFolderReal.size()] == '/');
}

// Folder listings already read, by host folder: lower-case name -> the entry a look-up
// takes. A listing is used while its folder is unchanged (same inode, same change time) and
// dropped at once when this program writes or deletes there. One is kept only when the
// folder's change time lies clearly before the read, so that a change in the same tick of
// the file system's clock cannot hide behind an equal time.
struct FolderListing {
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec changed = {};
    std::unordered_map<std::string, std::string> names;
    std::unordered_set<std::string> exact;   // every name as stored
};
std::mutex listingMutex;
std::unordered_map<std::string, FolderListing> listings;

// While a load runs (CDisk::CLoadScope), look-ups are kept for it: a path is resolved once,
// a kept folder listing answers without asking whether its folder changed, and a listing of
// files is made once. Every write or delete of this program drops them, as it drops the
// listing of its folder; what other programs change during a load is not seen until it ends.
// All under listingMutex.
int loadDepth = 0;
unsigned long long lookupGeneration = 0;   // grows with every drop
std::unordered_map<std::string, std::string> loadReads;                 // path as written -> host path, "" for none
std::unordered_map<std::string, std::vector<std::string>> loadLists;   // folder, pattern, flags -> files

bool SameTime(const struct timespec& a, const struct timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

void DropListing(const std::string& folder) {
    std::lock_guard<std::mutex> lock(listingMutex);
    listings.erase(folder);
    loadReads.clear();
    loadLists.clear();
    ++lookupGeneration;
}

// The load's key of a path: its components as written.
std::string LoadKey(const std::vector<std::string>& parts) {
    std::string key;
    for (const auto& p : parts) {
        if (!key.empty()) key += '/';
        key += p;
    }
    return key;
}

void DropListingOf(const std::string& hostPath) {
    const size_t slash = hostPath.rfind('/');
    if (slash != std::string::npos) DropListing(hostPath.substr(0, slash));
}

// Finds a component in a folder without regard to case; empty when missing. An exact match
// wins, then the first in name order, so the choice does not depend on the file system.
std::string MatchComponent(const std::string& folder, const std::string& name) {
    {
        std::lock_guard<std::mutex> lock(listingMutex);
        if (loadDepth > 0) {
            auto it = listings.find(folder);
            if (it != listings.end()) {
                const FolderListing& l = it->second;
                if (l.exact.count(name)) return folder + "/" + name;
                auto found = l.names.find(LowerCopy(name));
                return found == l.names.end() ? std::string() : folder + "/" + found->second;
            }
        }
    }
    const std::string exact = folder + "/" + name;
    struct stat st;
    if (::lstat(exact.c_str(), &st) == 0) return exact;
    struct stat folderState;
    if (::stat(folder.c_str(), &folderState) != 0 || !S_ISDIR(folderState.st_mode)) return {};
    const std::string key = LowerCopy(name);
    {
        std::lock_guard<std::mutex> lock(listingMutex);
        auto it = listings.find(folder);
        if (it != listings.end()) {
            const FolderListing& l = it->second;
            if (l.device == folderState.st_dev && l.inode == folderState.st_ino && SameTime(l.changed, folderState.st_mtim)) {
                auto found = l.names.find(key);
                return found == l.names.end() ? std::string() : folder + "/" + found->second;
            }
            listings.erase(it);
        }
    }
    struct timespec readAt = {};
    ::clock_gettime(CLOCK_REALTIME, &readAt);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return {};
    FolderListing listing;
    listing.device = folderState.st_dev;
    listing.inode = folderState.st_ino;
    listing.changed = folderState.st_mtim;
    while (dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        auto [at, made] = listing.names.emplace(LowerCopy(entry->d_name), entry->d_name);
        if (!made && at->second > entry->d_name) at->second = entry->d_name;
        listing.exact.emplace(entry->d_name);
    }
    ::closedir(dir);
    auto found = listing.names.find(key);
    std::string answer = found == listing.names.end() ? std::string() : folder + "/" + found->second;
    // 50 ms is well beyond the coarsest clock tick the kernel stamps folders with.
    const long long changedNs = static_cast<long long>(folderState.st_mtim.tv_sec) * 1000000000LL + folderState.st_mtim.tv_nsec;
    const long long readNs = static_cast<long long>(readAt.tv_sec) * 1000000000LL + readAt.tv_nsec;
    if (readNs - changedNs > 50000000LL) {
        std::lock_guard<std::mutex> lock(listingMutex);
        listings[folder] = std::move(listing);
    }
    return answer;
}

std::string ResolveIn(const std::string& root, const std::vector<std::string>& parts) {
    if (root.empty()) return {};
    // The path as written, when it is there, is what matching each component would give
    // (every component then matches exactly): one look-up instead of one per component.
    std::string exact = root;
    for (const auto& part : parts) exact += "/" + part;
    struct stat st;
    if (!parts.empty() && ::lstat(exact.c_str(), &st) == 0) return exact;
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

// A found path is usable for reading when it is a regular file and, in the user folder,
// does not lead outside it. The path as written is tried first with one look-up that also
// tells whether it is a regular file; in a load the user folder, which holds few files, is
// answered from its kept listings instead.
// With fd, a file found as written is opened at once (one path walk for the look-up and the
// open; non-blocking, so that a pipe in its place cannot stall): *fd is its handle and *opened
// its state.
std::string ResolveReadIn(const std::string* root, const std::vector<std::string>& parts, bool inLoad, int* fd = nullptr,
                          struct stat* openedState = nullptr) {
    if (root->empty() || parts.empty()) return {};
    std::string found;
    if (!(inLoad && root == &userFolder)) {
        std::string exact = *root;
        for (const auto& part : parts) exact += "/" + part;
        struct stat st;
        const int opened = fd ? ::open(exact.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
        bool there = false;
        if (opened >= 0) there = ::fstat(opened, &st) == 0;
        else if (!fd || (errno != ENOENT && errno != ENOTDIR)) there = ::stat(exact.c_str(), &st) == 0;
        if (there) {
            if (!S_ISREG(st.st_mode)) {
                if (opened >= 0) ::close(opened);
                return {};
            }
            found = std::move(exact);
            if (root == &userFolder && !InsideUserFolder(found)) {
                if (opened >= 0) ::close(opened);
                return {};
            }
            if (fd) *fd = opened;
            if (opened >= 0 && openedState) *openedState = st;
            return found;
        }
        if (opened >= 0) ::close(opened);
    }
    if (found.empty()) {
        // Missing as written (or a link that leads nowhere): matched component by component.
        std::string current = *root;
        for (const auto& part : parts) {
            current = MatchComponent(current, part);
            if (current.empty()) return {};
        }
        if (!IsRegularFile(current)) return {};
        found = std::move(current);
    }
    if (root == &userFolder && !InsideUserFolder(found)) return {};
    return found;
}

// ---- packs ----

struct Pack {
    std::string hostPath;
    std::string realPath;
    zip_t* zip = nullptr;
    std::unordered_map<std::string, zip_uint64_t> index;           // lower-case key -> entry
    std::vector<std::pair<std::string, std::string>> entries;      // key, name as stored
    ~Pack() {
        if (zip) zip_discard(zip);
    }
};

std::mutex packMutex;
std::vector<std::unique_ptr<Pack>> packs;

std::unique_ptr<Pack> OpenPack(const std::string& hostPath) {
    int error = 0;
    zip_t* zip = zip_open(hostPath.c_str(), ZIP_RDONLY, &error);
    if (!zip) return nullptr;
    auto pack = std::make_unique<Pack>();
    pack->hostPath = hostPath;
    pack->realPath = RealPath(hostPath);
    pack->zip = zip;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(i), 0);
        if (!name || !*name) continue;
        const size_t len = std::strlen(name);
        if (name[len - 1] == '/' || name[len - 1] == '\\') continue;   // a folder entry
        std::vector<std::string> parts;
        if (!SplitGamePath(name, parts) || parts.empty()) continue;   // never reachable by a game path
        std::string key = JoinKey(parts);
        if (pack->index.count(key)) continue;                         // the first entry of a name wins
        pack->index.emplace(key, static_cast<zip_uint64_t>(i));
        std::string stored;
        for (const auto& p : parts) stored += (stored.empty() ? "" : "/") + p;
        pack->entries.emplace_back(key, stored);
    }
    return pack;
}

// Reads a pack entry whole; false when missing, too big or damaged.
template <class Bytes>
bool ReadFromPacks(const std::string& key, Bytes& out) {
    std::lock_guard<std::mutex> lock(packMutex);
    for (const auto& pack : packs) {
        auto it = pack->index.find(key);
        if (it == pack->index.end()) continue;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(pack->zip, it->second, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return false;
        if (st.size > static_cast<zip_uint64_t>(INT_MAX - 1)) return false;
        zip_file_t* f = zip_fopen_index(pack->zip, it->second, 0);
        if (!f) return false;
        out.clear();
        // Grow with the data actually read, so that a damaged size cannot demand a huge block.
        const size_t expected = static_cast<size_t>(st.size);
        unsigned char chunk[65536];
        bool ok = true;
        while (out.size() < expected) {
            const size_t want = std::min(sizeof(chunk), expected - out.size());
            const zip_int64_t got = zip_fread(f, chunk, want);
            if (got <= 0) { ok = false; break; }
            out.insert(out.end(), chunk, chunk + got);
        }
        zip_fclose(f);
        if (!ok || out.size() != expected) { out.clear(); return false; }
        return true;
    }
    return false;
}

bool InPacks(const std::string& key) {
    std::lock_guard<std::mutex> lock(packMutex);
    for (const auto& pack : packs)
        if (pack->index.count(key)) return true;
    return false;
}

void EnsureRoots() {
    if (gameFolder.empty() && userFolder.empty()) CDisk::InitRoots();
}

void Abandon(DiskFile* f) {
    if (f->file) std::fclose(f->file);
    f->file = nullptr;
    if (!f->tempPath.empty()) ::unlink(f->tempPath.c_str());
}

// Finishes a file opened for writing: flushed to disk, then renamed over the target.
bool Commit(DiskFile* f) {
    int error = f->failed ? (f->error ? f->error : EIO) : 0;
    if (std::fflush(f->file) != 0 && !error) error = errno;
    if (::fsync(::fileno(f->file)) != 0 && !error) error = errno;
    if (std::fclose(f->file) != 0 && !error) error = errno;
    f->file = nullptr;
    if (!error && std::rename(f->tempPath.c_str(), f->targetPath.c_str()) != 0) error = errno ? errno : EIO;
    DropListingOf(f->targetPath);
    if (error) {
        ::unlink(f->tempPath.c_str());
        return WriteFailedErrno(error);
    }
    t_writeError.clear();
    return true;
}

// A temporary file beside target, opened for writing.
std::FILE* OpenTemp(const std::string& target, std::string& tempPath) {
    std::string pattern = target + ".tmp-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    const int fd = ::mkstemp(buffer.data());
    if (fd < 0) {
        WriteFailedErrno(errno);
        return nullptr;
    }
    ::fchmod(fd, 0644);
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        WriteFailedErrno(errno);
        ::close(fd);
        ::unlink(buffer.data());
        return nullptr;
    }
    tempPath = buffer.data();
    return f;
}

// ---- listing ----

// '*' stands for any run of characters, '?' for one; letters match without regard to case.
bool MatchPattern(const char* name, const char* pattern) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern && AsciiLower(*pattern) == AsciiLower(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == 0;
}

struct ListWalk {
    const char* pattern;
    int flags;
    std::string base;                                // the listed folder
    std::string baseReal;                            // base with every link resolved, once a link needs it
    std::set<std::pair<dev_t, ino_t>> entered;       // folders already listed
    std::vector<std::string> files;                  // relative game paths
    std::vector<dirent64> entries;                   // room for the entries of one read
};

bool InsideReal(const std::string& real, const std::string& baseReal) {
    return !real.empty() && real.size() > baseReal.size() && real.compare(0, baseReal.size(), baseReal) == 0 &&
           (baseReal.back() == '/' || real[baseReal.size()] == '/');
}

// One host folder of a listing, and the folders below it that the flags ask for. A link is
// taken only when it leads to a file inside the listed folder; links to folders are never
// followed, a folder is entered once, and never deeper than the depth limit. Subfolders are
// opened from their parent's handle (parentFd, or AT_FDCWD for host as a whole path), so the
// system walks no path twice.
void ListHostFolder(ListWalk& walk, int parentFd, const char* openName, const std::string& host,
                    const std::string& relative, int depth) {
    const int fd = ::openat(parentFd, openName, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (parentFd == AT_FDCWD ? 0 : O_NOFOLLOW));
    if (fd < 0) return;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || !walk.entered.insert({st.st_dev, st.st_ino}).second) {
        ::close(fd);
        return;
    }
    // Each name with the kind of entry the folder reports, so that most need no look-up. The
    // entries are read from the handle itself (a DIR stream would ask the system for its flags).
    std::vector<std::pair<std::string, unsigned char>> names;
    // One buffer for the walk: a folder's entries are all read before its subfolders are.
    if (walk.entries.empty()) walk.entries.resize(32768 / sizeof(dirent64) + 1);
    char* buffer = reinterpret_cast<char*>(walk.entries.data());
    const size_t room = walk.entries.size() * sizeof(dirent64);
    for (;;) {
        const ssize_t n = ::getdents64(fd, buffer, room);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            const char* name = entry->d_name;
            // A name holding a backslash could never be named by a game path.
            if (!std::strcmp(name, ".") || !std::strcmp(name, "..") || std::strchr(name, '\\')) continue;
            names.emplace_back(name, entry->d_type);
        }
    }
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return LessNoCase(a.first, b.first); });
    for (const auto& entry : names) {
        const std::string& name = entry.first;
        const unsigned char kind = entry.second;
        const bool matches = MatchPattern(name.c_str(), walk.pattern);
        if (kind == DT_REG) {
            st.st_mode = S_IFREG;
        } else if (kind == DT_DIR) {
            st.st_mode = S_IFDIR;
        } else if (kind == DT_LNK) {
            st.st_mode = S_IFLNK;
        } else if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            const std::string path = host + "/" + name;
            struct stat target;
            if (matches && walk.baseReal.empty()) walk.baseReal = RealPath(walk.base);
            if (matches && ::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode) && !walk.baseReal.empty() &&
                InsideReal(RealPath(path), walk.baseReal))
                walk.files.push_back(relative.empty() ? name : relative + "\\" + name);
        } else if (S_ISDIR(st.st_mode)) {
            const bool descend = (walk.flags & CDisk::LIST_SUBFOLDERS) ||
                                 ((walk.flags & CDisk::LIST_MATCHING_SUBFOLDERS) && matches);
            if (descend && depth < CDisk::LIST_MAX_DEPTH)
                ListHostFolder(walk, fd, name.c_str(), host + "/" + name,
                               relative.empty() ? name : relative + "\\" + name, depth + 1);
        } else if (S_ISREG(st.st_mode) && matches) {
            walk.files.push_back(relative.empty() ? name : relative + "\\" + name);
        }
    }
    ::close(fd);
}

// The pack entries below the folder (key) that a listing takes, as relative game paths.
void ListPackEntries(const std::string& folderKey, const char* pattern, int flags, std::vector<std::string>& out) {
    std::lock_guard<std::mutex> lock(packMutex);
    for (const auto& pack : packs) {
        for (const auto& [key, stored] : pack->entries) {
            if (!folderKey.empty() && (key.size() <= folderKey.size() + 1 ||
                                       key.compare(0, folderKey.size(), folderKey) != 0 || key[folderKey.size()] != '/'))
                continue;
            std::string relative = folderKey.empty() ? stored : stored.substr(folderKey.size() + 1);
            std::vector<std::string> parts;
            SplitGamePath(relative.c_str(), parts);
            if (parts.empty() || !MatchPattern(parts.back().c_str(), pattern)) continue;
            bool reachable = parts.size() - 1 <= static_cast<size_t>(CDisk::LIST_MAX_DEPTH);
            for (size_t i = 0; i + 1 < parts.size() && reachable; ++i)
                reachable = (flags & CDisk::LIST_SUBFOLDERS) ||
                            ((flags & CDisk::LIST_MATCHING_SUBFOLDERS) && MatchPattern(parts[i].c_str(), pattern));
            if (!reachable) continue;
            for (char& c : relative)
                if (c == '/') c = '\\';
            out.push_back(std::move(relative));
        }
    }
    std::sort(out.begin(), out.end(), LessNoCase);
}
}

struct CDisk::OpenFile : DiskFile {};

bool CDisk::Valid(int handle) const {
    return handle >= 0 && handle < static_cast<int>(files.size()) && files[handle];
}

CDisk::CDisk() { EnsureRoots(); }

CDisk::~CDisk() {
    for (OpenFile* f : files) {
        if (!f) continue;
        if (f->mode & MODE_WRITE) Abandon(f);
        else if (f->fd >= 0) ::close(f->fd);
        delete f;
    }
}

void CDisk::InitRoots() {
    std::string game;
    if (const char* env = std::getenv("KESTRELMARK_GAME"); env && *env) {
        game = env;
    } else {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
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
    UnloadPacks();
    gameFolder = game;
    userFolder = user;
    std::error_code ec;
    userFolderProblem.clear();
    if (!userFolder.empty()) fs::create_directories(userFolder, ec);
    if (ec) userFolderProblem = ec.message();
    userFolderReal = userFolder.empty() ? std::string() : RealPath(userFolder);
}

const std::string& CDisk::GetGameFolder() { return gameFolder; }

const std::string& CDisk::GetUserFolder() { return userFolder; }

namespace {
// ResolveRead; with fd, the file found is also opened for reading (*fd, -1 when it cannot be)
// and *st is its state.
std::string ResolveReadPath(const char* path, int* fd, struct stat* st = nullptr) {
    if (fd) *fd = -1;
    // The state comes from the look-up when it opened the file, else from the open handle.
    bool stated = false;
    auto openFound = [&](const std::string& host) {
        *fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
        if (*fd >= 0 && st && ::fstat(*fd, st) != 0) {
            ::close(*fd);
            *fd = -1;
        }
    };
    EnsureRoots();
    std::vector<std::string> parts;
    if (!SplitGamePath(path, parts) || parts.empty()) return {};
    bool inLoad = false;
    unsigned long long generation = 0;
    std::string key;
    {
        std::lock_guard<std::mutex> lock(listingMutex);
        inLoad = loadDepth > 0;
        generation = lookupGeneration;
        if (inLoad) {
            key = LoadKey(parts);
            auto it = loadReads.find(key);
            if (it != loadReads.end()) {
                if (fd && !it->second.empty()) openFound(it->second);
                return it->second;
            }
        }
    }
    std::string found;
    for (const std::string* root : {&userFolder, &gameFolder}) {
        struct stat state;
        found = ResolveReadIn(root, parts, inLoad, fd, &state);
        if (fd && *fd >= 0 && st) *st = state;
        stated = fd && *fd >= 0;
        if (!found.empty()) break;
    }
    if (fd && !stated && !found.empty()) openFound(found);
    if (inLoad) {
        std::lock_guard<std::mutex> lock(listingMutex);
        if (loadDepth > 0 && generation == lookupGeneration) loadReads[key] = found;
    }
    return found;
}
}  // namespace

std::string CDisk::ResolveRead(const char* path) { return ResolveReadPath(path, nullptr); }

CDisk::CLoadScope::CLoadScope() {
    std::lock_guard<std::mutex> lock(listingMutex);
    ++loadDepth;
}

CDisk::CLoadScope::~CLoadScope() {
    std::lock_guard<std::mutex> lock(listingMutex);
    if (--loadDepth == 0) {
        loadReads.clear();
        loadLists.clear();
    }
}

std::string CDisk::ResolveWrite(const char* path, bool makeFolders) {
    EnsureRoots();
    std::vector<std::string> parts;
    // Only a real write (makeFolders) says why it cannot be; a look-up stays silent.
    auto refuse = [&](const std::string& why) {
        if (makeFolders) WriteFailed(why);
        return std::string();
    };
    if (userFolder.empty() || userFolderReal.empty())
        return refuse("the user folder \"" + userFolder + "\" cannot be made" +
                      (userFolderProblem.empty() ? std::string() : ": " + userFolderProblem));
    if (!SplitGamePath(path, parts) || parts.empty()) return refuse("the name is no path inside the user folder");
    std::string current = userFolder;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        std::string next = MatchComponent(current, parts[i]);
        if (next.empty()) {
            if (!makeFolders) return {};
            next = current + "/" + parts[i];
            if (::mkdir(next.c_str(), 0755) != 0 && errno != EEXIST)
                return refuse("the folder \"" + next + "\" cannot be made: " + std::strerror(errno));
            DropListing(current);
        }
        // A folder that is a link out of the user folder is never written into.
        if (!InsideUserFolder(next)) return refuse("\"" + next + "\" leads out of the user folder");
        struct stat st;
        if (::stat(next.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return refuse("\"" + next + "\" is not a folder");
        current = next;
    }
    std::string leaf = MatchComponent(current, parts.back());
    if (leaf.empty()) return current + "/" + parts.back();
    struct stat st;
    if (::lstat(leaf.c_str(), &st) != 0) return refuse(std::strerror(errno));
    // Dangling or pointing out.
    if (S_ISLNK(st.st_mode) && !InsideUserFolder(leaf)) return refuse("\"" + leaf + "\" leads out of the user folder");
    if (S_ISDIR(st.st_mode)) return refuse("\"" + leaf + "\" is a folder");
    return leaf;
}

int CDisk::Exists(const char* path) {
    if (!ResolveRead(path).empty()) return 1;
    std::vector<std::string> parts;
    if (!SplitGamePath(path, parts) || parts.empty()) return 0;
    return InPacks(JoinKey(parts)) ? 1 : 0;
}

int CDisk::Delete(const char* path) {
    EnsureRoots();
    std::vector<std::string> parts;
    if (!SplitGamePath(path, parts) || parts.empty()) return 0;
    std::string found = ResolveIn(userFolder, parts);
    if (found.empty()) return 0;
    struct stat st;
    if (::lstat(found.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return 0;
    // The folder holding it must lie inside the user folder; a link itself may be removed.
    if (!InsideUserFolder(fs::path(found).parent_path().string())) return 0;
    const int removed = ::unlink(found.c_str()) == 0 ? 1 : 0;
    DropListingOf(found);
    return removed;
}

int CDisk::WriteFileAtomic(const char* path, const void* data, int size) {
    if (size < 0 || (size > 0 && !data)) return 0;
    std::string target = ResolveWrite(path, true);
    if (target.empty()) return 0;   // the reason is set
    DiskFile f;
    f.mode = MODE_WRITE;
    f.targetPath = target;
    f.file = OpenTemp(target, f.tempPath);
    if (!f.file) return 0;
    if (size > 0 && std::fwrite(data, 1, static_cast<size_t>(size), f.file) != static_cast<size_t>(size)) {
        f.failed = true;
        f.error = errno;
    }
    return Commit(&f) ? 1 : 0;
}

namespace {
template <class Bytes>
int ReadWhole(const char* path, Bytes& out) {
    out.clear();
    int fd = -1;
    struct stat st;
    const std::string host = ResolveReadPath(path, &fd, &st);
    if (host.empty()) {
        std::vector<std::string> parts;
        if (!SplitGamePath(path, parts) || parts.empty()) return 0;
        return ReadFromPacks(JoinKey(parts), out) ? 1 : 0;
    }
    if (fd < 0) return 0;
    // One read of the whole length into a buffer sized once from the file's size, and no
    // read after it to meet the end: the file is what it was when opened. A file with no
    // size (some system files) is read in chunks to its end, one that shrinks ends where its
    // data ends.
    bool ok = true, atEnd = false;
    auto readSome = [&](unsigned char* into, size_t room) -> size_t {
        for (;;) {
            const ssize_t n = ::read(fd, into, room);
            if (n >= 0) {
                if (n == 0) atEnd = true;
                return static_cast<size_t>(n);
            }
            if (errno != EINTR) {
                ok = false;
                return 0;
            }
        }
    };
    if (S_ISREG(st.st_mode) && st.st_size > 0 &&
        st.st_size <= static_cast<off_t>(INT_MAX - 1)) {
        out.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (ok && !atEnd && got < out.size()) got += readSome(out.data() + got, out.size() - got);
        if (got == out.size()) atEnd = true;
        out.resize(got);
    }
    unsigned char chunk[65536];
    while (ok && !atEnd) {
        const size_t got = readSome(chunk, sizeof(chunk));
        if (got == 0) continue;
        if (out.size() + got > static_cast<size_t>(INT_MAX - 1)) {
            ok = false;
            break;
        }
        out.insert(out.end(), chunk, chunk + got);
    }
    ::close(fd);
    if (!ok) out.clear();
    return ok ? 1 : 0;
}
}  // namespace

int CDisk::ReadWholeFile(const char* path, std::vector<unsigned char>& out) { return ReadWhole(path, out); }

int CDisk::ReadWholeFile(const char* path, tagFileBytes& out) { return ReadWhole(path, out); }

int CDisk::ReadFileStart(const char* path, size_t count, std::vector<unsigned char>& out, size_t* size) {
    out.clear();
    if (size) *size = 0;
    int fd = -1;
    struct stat st;
    const std::string host = ResolveReadPath(path, &fd, &st);
    if (host.empty()) {
        // Pack entries are read whole.
        if (!ReadWholeFile(path, out)) return 0;
        if (size) *size = out.size();
        if (out.size() > count) out.resize(count);
        return 1;
    }
    if (fd < 0) return 0;
    bool ok = S_ISREG(st.st_mode) && st.st_size >= 0 &&
              st.st_size <= static_cast<off_t>(INT_MAX - 1);
    if (ok) {
        out.resize(std::min(count, static_cast<size_t>(st.st_size)));
        size_t got = 0;
        while (got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        // A file cut short meanwhile shows its new size.
        if (ok && got < out.size()) {
            out.resize(got);
            if (::fstat(fd, &st) != 0) ok = false;
        }
    }
    ::close(fd);
    if (!ok) {
        out.clear();
        return 0;
    }
    if (size) *size = std::max(static_cast<size_t>(st.st_size), out.size());
    return 1;
}

int CDisk::Open(const char* path, int mode) {
    auto* entry = new OpenFile;
    entry->mode = mode;
    if (mode & MODE_WRITE) {
        entry->targetPath = ResolveWrite(path, true);
        if (!entry->targetPath.empty()) entry->file = OpenTemp(entry->targetPath, entry->tempPath);
    } else if (mode & MODE_READ) {
        int fd = -1;
        struct stat st;
        const std::string host = ResolveReadPath(path, &fd, &st);
        if (!host.empty()) {
            entry->fd = fd;
            if (fd >= 0) entry->size = static_cast<long long>(st.st_size);
        } else {
            std::vector<std::string> parts;
            if (SplitGamePath(path, parts) && !parts.empty() && ReadFromPacks(JoinKey(parts), entry->data))
                entry->inMemory = true;
        }
    }
    if (!entry->file && entry->fd < 0 && !entry->inMemory) {
        delete entry;
        return -1;
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (!files[i]) { files[i] = entry; return static_cast<int>(i); }
    }
    files.push_back(entry);
    return static_cast<int>(files.size() - 1);
}

int CDisk::GetSize(int handle) {
    if (!Valid(handle)) return -1;
    OpenFile* f = files[handle];
    if (f->inMemory) return static_cast<int>(f->data.size());
    if (f->fd >= 0) return f->size > INT_MAX ? -1 : static_cast<int>(f->size);
    struct stat st;
    if (::fstat(::fileno(f->file), &st) != 0) return -1;
    if (f->mode & MODE_WRITE) {
        std::fflush(f->file);
        if (::fstat(::fileno(f->file), &st) != 0) return -1;
    }
    return st.st_size > INT_MAX ? -1 : static_cast<int>(st.st_size);
}

int CDisk::Read(int handle, void* buffer, int size) {
    if (!Valid(handle) || size < 0) return 0;
    OpenFile* f = files[handle];
    if (!(f->mode & MODE_READ) || (f->mode & MODE_WRITE)) return 0;
    if (size == 0) return 1;
    if (!buffer) return 0;
    if (f->inMemory) {
        if (f->position > f->data.size() || static_cast<size_t>(size) > f->data.size() - f->position) {
            f->position = f->data.size();
            return 0;
        }
        std::memcpy(buffer, f->data.data() + f->position, static_cast<size_t>(size));
        f->position += static_cast<size_t>(size);
        return 1;
    }
    // All size bytes, or a failure (the file ended or could not be read).
    auto* into = static_cast<unsigned char*>(buffer);
    size_t got = 0;
    while (got < static_cast<size_t>(size)) {
        const ssize_t n = ::read(f->fd, into + got, static_cast<size_t>(size) - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;
        got += static_cast<size_t>(n);
    }
    return 1;
}

int CDisk::Write(int handle, const void* buffer, int size) {
    if (!Valid(handle) || size < 0) return 0;
    OpenFile* f = files[handle];
    if (!(f->mode & MODE_WRITE)) return 0;
    if (size == 0) return 1;
    if (!buffer || std::fwrite(buffer, 1, static_cast<size_t>(size), f->file) != static_cast<size_t>(size)) {
        if (!f->failed) f->error = buffer ? errno : EINVAL;
        f->failed = true;
        WriteFailedErrno(f->error, false);
        return 0;
    }
    return 1;
}

void CDisk::Close(int handle) {
    if (!Valid(handle)) return;
    OpenFile* f = files[handle];
    if (f->mode & MODE_WRITE) Commit(f);
    else if (f->fd >= 0) ::close(f->fd);
    delete f;
    files[handle] = nullptr;
}

void CDisk::LoadPacks(const char* folder) {
    EnsureRoots();
    std::vector<std::string> parts;
    if (gameFolder.empty() || !SplitGamePath(folder ? folder : ".", parts)) return;
    const std::string base = ResolveIn(gameFolder, parts);
    if (base.empty()) return;
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::directory_iterator(base, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string lower = LowerCopy(name);
        const bool isPack = (lower.size() > 4 && (lower.compare(lower.size() - 4, 4, ".spk") == 0 ||
                                                  lower.compare(lower.size() - 4, 4, ".zip") == 0));
        if (isPack && it->is_regular_file(ec)) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), LessNoCase);
    for (const auto& name : names) {
        const std::string host = base + "/" + name;
        const std::string real = RealPath(host);
        {
            std::lock_guard<std::mutex> lock(packMutex);
            bool loaded = false;
            for (const auto& p : packs) loaded = loaded || (!real.empty() && p->realPath == real);
            if (loaded) continue;
        }
        std::unique_ptr<Pack> pack = OpenPack(host);
        if (!pack) continue;
        std::lock_guard<std::mutex> lock(packMutex);
        packs.push_back(std::move(pack));
    }
}

int CDisk::GetPackCount() {
    std::lock_guard<std::mutex> lock(packMutex);
    return static_cast<int>(packs.size());
}

void CDisk::UnloadPacks() {
    std::lock_guard<std::mutex> lock(packMutex);
    packs.clear();
}

int CDisk::FindAllFiles(const char* folder, const char* fileName) {
    found.clear();
    std::vector<std::string> parts;
    if (!fileName || !*fileName || !SplitGamePath(folder ? folder : "", parts)) return 0;
    std::string prefix;
    for (const auto& p : parts) prefix += (prefix.empty() ? "" : "\\") + p;
    for (const std::string& relative :
         ListFiles(folder ? folder : "", fileName, LIST_USER_FOLDER | LIST_GAME_FOLDER | LIST_PACKS | LIST_SUBFOLDERS))
        found.push_back(prefix.empty() ? relative : prefix + "\\" + relative);
    std::sort(found.begin(), found.end(), LessNoCase);
    return static_cast<int>(found.size());
}

// The files a listing takes, read from the folders and packs now.
static std::vector<std::string> ListFilesNow(const std::vector<std::string>& parts, const char* pattern, int flags) {
    std::vector<std::string> out;
    std::set<std::string> seen;   // lower-case relative paths: the first root's file wins
    auto take = [&](std::vector<std::string>& files) {
        for (std::string& f : files)
            if (seen.insert(LowerCopy(f)).second) out.push_back(std::move(f));
    };
    for (const std::string* root : {&userFolder, &gameFolder}) {
        if (!(flags & (root == &userFolder ? CDisk::LIST_USER_FOLDER : CDisk::LIST_GAME_FOLDER))) continue;
        const std::string base = ResolveIn(*root, parts);
        if (base.empty() || (root == &userFolder && !InsideUserFolder(base))) continue;
        ListWalk walk{pattern, flags, base, {}, {}, {}, {}};
        ListHostFolder(walk, AT_FDCWD, base.c_str(), base, "", 0);
        take(walk.files);
    }
    if (flags & CDisk::LIST_PACKS) {
        std::vector<std::string> packed;
        ListPackEntries(JoinKey(parts), pattern, flags, packed);
        take(packed);
    }
    return out;
}

std::vector<std::string> CDisk::ListFiles(const char* folder, const char* pattern, int flags) {
    EnsureRoots();
    std::vector<std::string> parts;
    if (!pattern || !*pattern || !SplitGamePath(folder ? folder : "", parts)) return {};
    bool inLoad = false;
    unsigned long long generation = 0;
    std::string key;
    {
        std::lock_guard<std::mutex> lock(listingMutex);
        inLoad = loadDepth > 0;
        generation = lookupGeneration;
        if (inLoad) {
            key = LoadKey(parts) + '\n' + pattern + '\n' + std::to_string(flags);
            auto it = loadLists.find(key);
            if (it != loadLists.end()) return it->second;
        }
    }
    std::vector<std::string> out = ListFilesNow(parts, pattern, flags);
    if (inLoad) {
        std::lock_guard<std::mutex> lock(listingMutex);
        if (loadDepth > 0 && generation == lookupGeneration) loadLists[key] = out;
    }
    return out;
}

int CDisk::GetFoundFile(int index, char* buffer, int size) {
    if (index < 0 || index >= static_cast<int>(found.size()) || !buffer || size <= 0) return 0;
    if (static_cast<int>(found[index].size()) >= size) return 0;
    std::memcpy(buffer, found[index].c_str(), found[index].size() + 1);
    return 1;
}

std::string CDisk::GetWriteError() { return t_writeError; }

int CDisk::GetWriteFailureCount() { return writeFailures; }

const std::string& CDisk::GetUserFolderProblem() { return userFolderProblem; }
