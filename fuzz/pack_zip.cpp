// A data pack (a zip archive) on any bytes: opened from the game folder as the game opens
// its packs, then searched and read through the same calls the game uses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>
#include "engine/Disk.h"
#include "fuzz/FuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    const fuzzfolder::tagFolders& folders = fuzzfolder::Make();
    fuzzfolder::Write(folders.game + "/Fuzz.spk", data, size);
    CDisk disk;
    disk.LoadPacks(".");
    if (CDisk::GetPackCount() > 1) std::abort();
    std::vector<unsigned char> bytes;
    if (CDisk::ReadWholeFile("Data\\Profile.txt", bytes) && bytes.size() > (1u << 24)) std::abort();
    const int found = disk.FindAllFiles("Data", "Profile.txt");
    char name[260];
    for (int i = 0; i < found; ++i) {
        if (!disk.GetFoundFile(i, name, sizeof(name))) continue;
        CDisk::ReadWholeFile(name, bytes);
        const int handle = disk.Open(name, CDisk::MODE_READ);
        if (handle >= 0) {
            const int length = disk.GetSize(handle);
            unsigned char head[64];
            if (length >= 0) disk.Read(handle, head, length < 64 ? length : 64);
            disk.Close(handle);
        }
    }
    CDisk::UnloadPacks();
    return 0;
}
