/*
 * Turns the text of "Server.cfg" into host settings. LoadHostSettings reads the file and logs the
 * warnings that ReadHostSettings collects while it goes through the lines; the small helpers trim
 * and check each value. A refused line costs only a warning, and reading goes on with the next.
 */
#include "session/HostSettings.h"
#include <cerrno>
#include <cstdlib>
#include <vector>
#include "engine/Disk.h"
#include "engine/Log.h"
#include "engine/Systems.h"

namespace {
// Dropping '\r' lets files with Windows line ends read the same.
std::string Trim(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

// Five digits at most keep strtol far from overflow: "70000" fails on range, "-1" on its sign.
// Zero passes here and is left to the caller.
bool ReadPort(const std::string& value, int* out) {
    if (value.empty() || value.size() > 5) return false;
    for (char c : value)
        if (c < '0' || c > '9') return false;
    const long n = std::strtol(value.c_str(), nullptr, 10);
    if (n < 0 || n > 65535) return false;
    *out = static_cast<int>(n);
    return true;
}

// Spaces are refused, but an empty value passes, so "master =" clears the setting.
bool Printable(const std::string& value) {
    for (char c : value)
        if (static_cast<unsigned char>(c) < 33 || static_cast<unsigned char>(c) > 126) return false;
    return value.size() <= static_cast<std::size_t>(CHostSettings::MAX_TEXT);
}
}  // namespace

void ReadHostSettings(const char* text, int size, CHostSettings* out, std::vector<std::string>* warnings) {
    if (!text || size <= 0 || !out) return;
    const std::string all(text, static_cast<std::size_t>(size));
    std::size_t at = 0;
    int number = 0;
    while (at < all.size()) {
        std::size_t end = all.find('\n', at);
        if (end == std::string::npos) end = all.size();
        const std::string line = Trim(all.substr(at, end - at));
        at = end + 1;
        // Blank and comment lines count too, so warnings give the line number an editor shows.
        ++number;
        if (line.empty() || line[0] == '#') continue;
        // Splits at the first '=', so a value may itself contain one. A '#' after the value is not
        // a comment: "queryport = 5000 # x" is refused.
        const std::size_t eq = line.find('=');
        const std::string key = eq == std::string::npos ? line : Trim(line.substr(0, eq));
        const std::string value = eq == std::string::npos ? std::string() : Trim(line.substr(eq + 1));
        bool taken = false;
        if (eq == std::string::npos) taken = false;
        else if (key == "queryport") taken = ReadPort(value, &out->queryPort) && out->queryPort > 0;
        else if (key == "master") taken = Printable(value) && (out->master = value, true);
        else if (key == "masterkey") taken = Printable(value) && (out->masterKey = value, true);
        else if (key == "browserpage") taken = Printable(value) && (out->browserPage = value, true);
        if (!taken && warnings) {
            // The key's value is never repeated: it may be the secret.
            warnings->push_back("line " + std::to_string(number) + " (\"" + key.substr(0, 32) + "\") is not taken");
        }
    }
    // ReadPort has already stored the 0 of "queryport = 0" by the time that line is refused, so
    // the default is put back here.
    if (out->queryPort <= 0) out->queryPort = 34567;
}

CHostSettings LoadHostSettings() {
    CHostSettings settings;
    std::vector<unsigned char> bytes;
    // A missing or empty file gives the defaults without a warning.
    if (!CDisk::ReadWholeFile(CHostSettings::FILE_NAME, bytes) || bytes.empty()) return settings;
    std::vector<std::string> warnings;
    ReadHostSettings(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), &settings, &warnings);
    for (const std::string& w : warnings)
        if (g_pLog) g_pLog->Warning("\"%s\": %s.", CHostSettings::FILE_NAME, w.c_str());
    return settings;
}
