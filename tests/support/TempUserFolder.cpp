/*
 * Gives a test its own folder under /tmp and points CDisk at it, restoring the earlier roots at
 * the end. Making one first sweeps out folders whose process has ended.
 */
#include "tests/support/TempUserFolder.h"
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include "engine/Disk.h"

namespace {
const char* const PREFIX = "kmtest-";

// A test program that crashed or was killed never ran its destructors: its folders
// ("kmtest-<pid>-XXXXXX") are removed by the next temporary folder made, once the pid is gone.
void RemoveFoldersOfEndedRuns() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/tmp", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(PREFIX, 0) != 0) continue;
        const std::string rest = name.substr(std::strlen(PREFIX));
        const std::size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos) continue;
        // The first non-digit must be the dash itself: "123-ab" passes with both at 3, "12x-ab"
        // does not.
        if (rest.find_first_not_of("0123456789") != dash) continue;
        const long pid = std::strtol(rest.c_str(), nullptr, 10);
        if (pid <= 0 || pid == static_cast<long>(::getpid())) continue;
        // Signal 0 only asks whether the pid exists. An error other than ESRCH, such as EPERM,
        // means it does, so the folder stays.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code removeError;
        std::filesystem::remove_all(entry.path(), removeError);
    }
}
}

CTempUserFolder::CTempUserFolder(const std::string& gameFolder) {
    RemoveFoldersOfEndedRuns();
    std::string pattern = std::string("/tmp/") + PREFIX + std::to_string(::getpid()) + "-XXXXXX";
    const char* made = ::mkdtemp(pattern.data());
    path = made ? made : "/tmp/kmtest-fallback";
    // Read before SetRoots replaces them; the destructor needs both to undo the change.
    previousGame = CDisk::GetGameFolder();
    previousUser = CDisk::GetUserFolder();
    CDisk::SetRoots(gameFolder, path);
}

CTempUserFolder::~CTempUserFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    CDisk::SetRoots(previousGame, previousUser);
}
