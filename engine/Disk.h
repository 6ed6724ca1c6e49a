#pragma once
#include <string>
#include <vector>
#include "engine/FileBytes.h"

// Files of the game, named as Windows paths relative to the game folder
// ("Data\Animals\Moose\Profile.txt"). Backslashes become slashes and each component is
// matched without regard to case. Reads search the user folder first, then the game folder,
// then the loaded packs (zip archives); writes and deletes go to the user folder only.
// Usable before the engine exists (the settings file is read first).
//
// Paths never leave their root: a ".." component, an absolute path ("/x", "\x", "C:x") or a
// symbolic link in the user folder that points outside it makes the path unusable.
// A file opened for writing is written to a temporary file beside it and renamed into place
// by Close, so a crash or a failed write never leaves half a file (a failed write keeps the
// old file). Several CDisk objects may exist; packs and roots are shared by all of them.
class CDisk {
public:
    enum { MODE_READ = 1, MODE_WRITE = 4 };

    CDisk();
    ~CDisk();   // files still open for writing are abandoned (the old files stay)
    CDisk(const CDisk&) = delete;
    CDisk& operator=(const CDisk&) = delete;

    int Open(const char* path, int mode);              // handle >= 0, negative on failure
    int GetSize(int handle);                           // bytes (a read's: when opened); negative on a bad handle
    int Read(int handle, void* buffer, int size);      // nonzero when all size bytes were read
    int Write(int handle, const void* buffer, int size);
    void Close(int handle);

    // Every *.spk / *.zip directly in that folder of the game folder ("." for the game folder
    // itself), loaded in name order. Packs are searched after both folders, in load order;
    // a pack already loaded is not loaded again. Damaged packs are skipped.
    void LoadPacks(const char* folder);

    // Recursive search below folder for files of that exact name (case-insensitive), in both
    // folders and the packs. Each file is listed once, as a game path with backslashes that
    // starts with folder as given, sorted without regard to case.
    int FindAllFiles(const char* folder, const char* fileName);
    int GetFoundFile(int index, char* buffer, int size);   // 0 when out of range or too long

    // What ListFiles searches: the roots, and the folders below the one named.
    enum {
        LIST_USER_FOLDER = 1,
        LIST_GAME_FOLDER = 2,
        LIST_PACKS = 4,
        LIST_SUBFOLDERS = 8,            // every folder below
        LIST_MATCHING_SUBFOLDERS = 16,  // only folders whose own name matches the pattern
    };
    static constexpr int LIST_MAX_DEPTH = 16;   // folders below the one named
    // Files of folder whose names match pattern ('*' any run, '?' one character, without
    // regard to case), as paths relative to folder with backslashes ("Moose\Profile.txt").
    // Each root in turn (user folder, game folder, packs); within a folder, entries in name
    // order with a subfolder's files at its place. A path is listed once, from the first
    // root that holds it. Folders of the user folder that lead out of it are not searched; a
    // link is listed only when it leads to a file inside the folder named, links to folders
    // are never followed, and no folder is searched twice.
    static std::vector<std::string> ListFiles(const char* folder, const char* pattern, int flags);

    // Roots, process-wide. Set from the environment by InitRoots, or by tests.
    static void InitRoots();                           // KESTRELMARK_GAME / KESTRELMARK_HOME rules
    // Sets both roots (creating the user folder) and unloads every pack.
    static void SetRoots(const std::string& gameFolder, const std::string& userFolder);
    static const std::string& GetGameFolder();
    static const std::string& GetUserFolder();

    // Host path of an existing file for reading (user folder, then game folder); empty if none.
    // Files inside packs have no host path.
    static std::string ResolveRead(const char* path);
    // Host path in the user folder for writing; creates missing folders when makeFolders.
    // Empty when the path would leave the user folder.
    static std::string ResolveWrite(const char* path, bool makeFolders = true);
    static int Exists(const char* path);               // in either root or a pack
    static int Delete(const char* path);               // user folder only; 1 on success
    // Writes a whole file: a temporary file, flushed, then renamed into place.
    static int WriteFileAtomic(const char* path, const void* data, int size);
    // Reads a whole file from either root or a pack.
    static int ReadWholeFile(const char* path, std::vector<unsigned char>& out);
    // The same into a buffer that is not cleared before the read fills it.
    static int ReadWholeFile(const char* path, tagFileBytes& out);
    // The first count bytes of a file (fewer when it is shorter) and its whole size in bytes,
    // from either root or a pack: for readers that need only a header.
    static int ReadFileStart(const char* path, size_t count, std::vector<unsigned char>& out, size_t* size);

    // Why this thread's last write failed (the system's reason, or what was refused), for
    // the caller's message; cleared by a write that worked.
    static std::string GetWriteError();
    // Writes lost since start (a file that could not be opened, written or closed).
    static int GetWriteFailureCount();
    // Why the user folder could not be made at SetRoots; empty when it is there.
    static const std::string& GetUserFolderProblem();

    static int GetPackCount();
    static void UnloadPacks();

    // While one of these lives (they nest), look-ups are kept for the load it spans: a path
    // is resolved once, kept folder listings are trusted, a file listing is made once. The
    // program's own writes and deletes drop what is kept; changes made by other programs
    // meanwhile may be seen only after the load.
    class CLoadScope {
    public:
        CLoadScope();
        ~CLoadScope();
        CLoadScope(const CLoadScope&) = delete;
        CLoadScope& operator=(const CLoadScope&) = delete;
    };

private:
    struct OpenFile;
    bool Valid(int handle) const;
    std::vector<OpenFile*> files;
    std::vector<std::string> found;
};
