/*
 * Works out where the key file lives and rewrites it whole with the path it is given. The folder
 * is created first, then a temporary file beside the target is filled, closed and renamed over it;
 * a failing step ends the work with an error number.
 */
#include "platform/ServerBrowserKey.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

std::string GetServerBrowserKeyFile() {
    std::string folder;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        folder = std::string(xdg) + "/kestrelmark";
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home && *home ? home : ".") + "/.config/kestrelmark";
    }
    return folder + "/server-browsers";
}

int RegisterServerBrowserKey(const char* path) {
    const std::filesystem::path file = GetServerBrowserKeyFile();
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return ec.value() ? ec.value() : EIO;
    // Written beside and renamed, so a browser never reads half a key.
    const std::string temp = file.string() + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "w");
    if (!f) return errno ? errno : EIO;
    const bool written = std::fprintf(f, "km2003=%s\n", path ? path : "") > 0;
    // fclose is tested first because buffered text may only fail to reach the disk there; the
    // rename runs only after a full write.
    if (std::fclose(f) != 0 || !written || std::rename(temp.c_str(), file.c_str()) != 0) {
        const int error = errno ? errno : EIO;
        std::remove(temp.c_str());
        return error;
    }
    return 0;
}
