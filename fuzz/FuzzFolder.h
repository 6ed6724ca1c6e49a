#pragma once
// A private game folder and user folder for the targets that read files: made once per
// run, removed at its end. Inputs are written with plain writes (no atomic save, no fsync),
// so a target runs at the reader's speed.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include "engine/Disk.h"

namespace fuzzfolder {
struct tagFolders {
    std::string game, user;
};

// gameFolder: an existing game folder to read from, or empty for an empty one of its own.
inline const tagFolders& Make(const std::string& gameFolder = "") {
    static tagFolders folders = [&] {
        char pattern[] = "/tmp/kmfuzz-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made) std::abort();
        tagFolders f;
        f.user = std::string(made) + "/user";
        f.game = gameFolder.empty() ? std::string(made) + "/game" : gameFolder;
        std::filesystem::create_directories(f.user);
        std::filesystem::create_directories(f.game);
        static std::string root = made;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        });
        ::setenv("KESTRELMARK_HOME", f.user.c_str(), 1);
        ::setenv("KESTRELMARK_GAME", f.game.c_str(), 1);
        CDisk::SetRoots(f.game, f.user);
        return f;
    }();
    return folders;
}

// Writes the bytes as the file at that host path (folders made as needed).
inline void Write(const std::string& hostPath, const void* data, size_t size) {
    std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
    std::FILE* f = std::fopen(hostPath.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}
}
