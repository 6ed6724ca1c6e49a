// The start-up's preload list ("Data\InGamePreload.txt") on any text, read by the game
// database with a headless engine behind it. The game folder holds one small picture, so a
// list naming it goes on to its next line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include "data/Database.h"
#include "engine/Log.h"
#include "engine/Orvel.h"
#include "engine/SoundTable.h"
#include "engine/core/TextureTable.h"
#include "engine/Systems.h"
#include "fuzz/FuzzFolder.h"

namespace {
// A 2 x 2 uncompressed true-colour TGA.
const unsigned char SMALL_TGA[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0,
                                   10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const fuzzfolder::tagFolders& folders = fuzzfolder::Make();
    fuzzfolder::Write(folders.game + "/Data/Small.tga", SMALL_TGA, sizeof(SMALL_TGA));
    ::setenv("KESTRELMARK_VIDEO", "null", 1);
    ::unsetenv("KESTRELMARK_SCRIPT");
    COrvel* orvel = CreateOrvel("KM2003", nullptr, "Game", nullptr, nullptr, nullptr, nullptr, 0, 0, 1);
    if (!orvel) std::abort();
    InstallEngineSystems(orvel);
    g_pLog->SetOutputMode(0);
    // Taken down before the tables it fills go with the program (made first, so they are
    // destroyed after it), so the leak check at exit sees nothing of it.
    CTextureTable::Get();
    CSoundTable::Get();
    std::atexit([] {
        COrvel* engine = g_pOrvel;
        ClearEngineSystems();
        DestroyOrvel(engine);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    const fuzzfolder::tagFolders& folders = fuzzfolder::Make();
    fuzzfolder::Write(folders.user + "/Data/InGamePreload.txt", data, size);
    CDatabase database;
    database.PreloadFiles("Data\\InGamePreload.txt");
    return 0;
}
