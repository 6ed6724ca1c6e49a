#pragma once
#include <string>
#include <vector>

// Files of the game, named as Windows paths relative to the game folder
// ("Data\Animals\Moose\Profile.txt"). Backslashes become slashes and each component is
// matched without regard to case. Reads search the user folder first, then the game folder,
// then the loaded packs (zip archives); writes and deletes go to the user folder only.
// Usable before the engine exists (the settings file is read first).
class CDisk {
public:
    enum { MODE_READ = 1, MODE_WRITE = 4 };

    CDisk();
    ~CDisk();

    int Open(const char* path, int mode);              // handle >= 0, negative on failure
    int GetSize(int handle);                           // bytes; negative on a bad handle
    int Read(int handle, void* buffer, int size);      // nonzero when all size bytes were read
    int Write(int handle, const void* buffer, int size);
    void Close(int handle);

    void LoadPacks(const char* folder);                // every *.spk / *.zip in that game folder

    // Recursive search below folder for files of that exact name (case-insensitive).
    int FindAllFiles(const char* folder, const char* fileName);
    int GetFoundFile(int index, char* buffer, int size);

    // Roots, process-wide. Set from the environment by InitRoots, or by tests.
    static void InitRoots();                           // KESTRELMARK_GAME / KESTRELMARK_HOME rules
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

private:
    struct OpenFile;
    std::vector<OpenFile*> files;
    std::vector<std::string> found;
};
