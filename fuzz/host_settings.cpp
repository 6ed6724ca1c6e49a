// The hosting settings reader on any text: every value stays in its range.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include "session/HostSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) return 0;
    // The heap copy is exactly as long as the input, so a read past its end can be caught.
    std::vector<char> text(data, data + size);
    CHostSettings s;
    std::vector<std::string> warnings;
    // Empty input is handed over as null with length 0, and the range checks below still apply to
    // what it leaves in the settings.
    ReadHostSettings(text.empty() ? nullptr : text.data(), static_cast<int>(size), &s, &warnings);
    if (s.queryPort < 1 || s.queryPort > 65535) std::abort();
    if (s.master.size() > static_cast<std::size_t>(CHostSettings::MAX_TEXT)) std::abort();
    if (s.masterKey.size() > static_cast<std::size_t>(CHostSettings::MAX_TEXT)) std::abort();
    // Joining the two texts lets one loop check both; only bytes 33 to 126 pass, so a space (32)
    // or a 127 aborts.
    for (char c : s.master + s.masterKey)
        if (static_cast<unsigned char>(c) <= 32 || static_cast<unsigned char>(c) > 126) std::abort();
    return 0;
}
