#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include "ui/screens/FavoritesFile.h"

// The favourites reader on any bytes: every address fits the search record, holds no line
// end or NUL, and what the writer makes of the list reads back as the same list.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    const std::vector<std::string> addresses = CFavoritesFile::Parse(reinterpret_cast<const char*>(data), size);
    for (const std::string& address : addresses) {
        if (address.empty() || address.size() > static_cast<size_t>(CFavoritesFile::MAX_ADDRESS)) std::abort();
        if (address.find('\n') != std::string::npos || address.find('\0') != std::string::npos) std::abort();
        if (address.back() == '\r') std::abort();
    }
    const std::string text = CFavoritesFile::Compose(addresses);
    if (CFavoritesFile::Parse(text.data(), text.size()) != addresses) std::abort();
    return 0;
}
