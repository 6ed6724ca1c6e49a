// Feeds any bytes to the settings-file reader through a settings file in a private user folder.
// Whatever the file holds, every field must come out in its range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include "data/ConfigBlock.h"
#include "engine/Disk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    static bool once = [] {
        char pattern[] = "/tmp/kmfuzz-config-XXXXXX";
        const char* folder = ::mkdtemp(pattern);
        if (!folder) std::abort();
        static std::string made = folder;
        CDisk::SetRoots(made, made);
        // The folder goes with the run.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        return true;
    }();
    (void)once;
    if (!CDisk::WriteFileAtomic("Profiles\\Cfg.dat", data, static_cast<int>(size))) std::abort();
    const int read = LoadConfig("Profiles\\Cfg.dat");
    CConfigBlock clamped = g_Config;
    ClampConfig(&clamped);
    if (std::memcmp(&clamped, &g_Config, sizeof(clamped)) != 0) std::abort();
    if (read && size < 4 + 28 * 4) std::abort();
    return 0;
}
