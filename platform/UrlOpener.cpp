/*
 * Hands a web address to the opener in place: an installed replacement if there is one, else a
 * spawned xdg-open. Empty addresses are turned away before either is asked.
 */
#include "platform/UrlOpener.h"
#include <spawn.h>
#include <string>
#include <utility>

extern char** environ;

namespace {
// A static inside the function is built on first use, so the order of static initialisation does
// not matter.
std::function<int(const char*)>& Replacement() {
    static std::function<int(const char*)> opener;
    return opener;
}

int SpawnXdgOpen(const char* address) {
    // Not waited for: the game ends right after, and init takes the child over.
    std::string program = "xdg-open";
    std::string argument = address;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    return ::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) == 0 ? 1 : 0;
}
}  // namespace

int OpenUrl(const char* address) {
    if (!address || !*address) return 0;
    if (Replacement()) return Replacement()(address);
    return SpawnXdgOpen(address);
}

void SetUrlOpener(std::function<int(const char*)> opener) { Replacement() = std::move(opener); }
