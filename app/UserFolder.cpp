/*
 * Prepares the user folder and clears away what broken-off saves left in it. Nothing here stops
 * the start: each problem becomes a line in the report, which the caller logs. An empty user
 * folder path gives an empty report.
 */
#include "app/UserFolder.h"
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include "engine/Disk.h"

namespace fs = std::filesystem;

namespace {
const char* const GAME_FOLDERS[] = {"Scrshots", "Profiles"};
constexpr auto STALE_AFTER = std::chrono::minutes(1);
constexpr int DEEPEST_FOLDER = 4;   // the game writes at most a few folders deep
}

bool IsInterruptedSaveName(const std::string& name) {
    // Takes the last mark and demands a name before it and exactly six characters after it. In
    // "Cfg.dat.tmp-a1B2c3" the mark is at 7 and 18 - 7 = 11 fits.
    const size_t mark = name.rfind(".tmp-");
    if (mark == std::string::npos || mark == 0 || name.size() - mark != 5 + 6) return false;
    for (size_t i = mark + 5; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

tagUserFolderReport PrepareUserFolder() {
    tagUserFolderReport report;
    const std::string& root = CDisk::GetUserFolder();
    if (root.empty()) return report;

    for (const char* folder : GAME_FOLDERS) {
        // Through the disk's own rules, so an existing folder of another case is the one used.
        const std::string probe = std::string(folder) + "\\probe";
        // Cleared so that a reason in the warning comes from this attempt and not from an earlier
        // call.
        errno = 0;
        if (CDisk::ResolveWrite(probe.c_str(), true).empty())
            report.warnings.push_back(std::string("Could not make the folder \"") + folder + "\" in \"" + root + "\"" +
                                      (errno ? std::string(" (") + std::strerror(errno) + ")" : std::string()) + ".");
    }

    // Links are not followed: nothing outside the user folder is ever removed.
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    int removed = 0;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Entries directly in the root have depth 0, so files down to depth 4 are looked at but no
        // folder there is entered.
        if (it.depth() >= DEEPEST_FOLDER) it.disable_recursion_pending();
        std::error_code fileError;
        if (!it->is_regular_file(fileError) || it->is_symlink(fileError)) continue;
        if (!IsInterruptedSaveName(it->path().filename().string())) continue;
        const auto written = it->last_write_time(fileError);
        // A write time in the future gives a negative age, so such a file stays.
        if (fileError || now - written < STALE_AFTER) continue;
        if (fs::remove(it->path(), fileError)) ++removed;
        else
            report.warnings.push_back("Could not remove \"" + it->path().string() + "\" left by an interrupted save (" +
                                      fileError.message() + ").");
    }
    if (removed > 0)
        report.notes.push_back("Removed " + std::to_string(removed) + " temporary file" + (removed == 1 ? "" : "s") +
                               " left by an interrupted save.");
    return report;
}
