#include "tests/support/TempUserFolder.h"
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include "engine/Disk.h"

CTempUserFolder::CTempUserFolder(const std::string& gameFolder) {
    char pattern[] = "/tmp/kmtest-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    path = made ? made : "/tmp/kmtest-fallback";
    previousGame = CDisk::GetGameFolder();
    previousUser = CDisk::GetUserFolder();
    CDisk::SetRoots(gameFolder, path);
}

CTempUserFolder::~CTempUserFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    CDisk::SetRoots(previousGame, previousUser);
}
