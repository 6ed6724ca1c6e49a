/*
 * Turns the favourites file into a list of addresses and back. Parse and Compose work on memory
 * alone, while Load and Save add the disk access and the logging around them. Trouble is reported
 * in the log and never stops the caller: a missing or unreadable file gives an empty list.
 */
#include "ui/screens/FavoritesFile.h"
#include "engine/Disk.h"
#include "engine/Log.h"
#include "engine/Systems.h"

std::vector<std::string> CFavoritesFile::Parse(const char* data, size_t size, std::vector<int>* refused) {
    std::vector<std::string> addresses;
    if (!data) return addresses;
    size_t at = 0;
    int number = 0;
    while (at < size) {
        // The last line needs no line feed: in the six bytes "ab\r\ncd" the first line ends at 3
        // and the second at 6, the size, which also ends the loop.
        size_t end = at;
        while (end < size && data[end] != '\n') ++end;
        // Empty lines count too, so a refused number matches the line seen in a text editor.
        ++number;
        std::string line(data + at, end - at);
        at = end + 1;
        // A file edited on another system ends its lines with CR LF; no address ends in one.
        while (!line.empty() && line.back() == '\r') line.pop_back();
        for (char& c : line)
            if (c == 0) c = ' ';
        if (line.empty()) continue;
        // An address of 127 characters is kept and one of 128 is refused.
        if (line.size() > static_cast<size_t>(MAX_LINE) || line.size() > static_cast<size_t>(MAX_ADDRESS)) {
            if (refused) refused->push_back(number);
            continue;
        }
        addresses.push_back(std::move(line));
    }
    return addresses;
}

std::string CFavoritesFile::Compose(const std::vector<std::string>& addresses) {
    std::string text;
    // Parse gives the same list back as long as no address is empty, too long, or holds a line
    // feed, a NUL or a final carriage return.
    for (const std::string& address : addresses) text += address + "\n";
    return text;
}

std::vector<std::string> CFavoritesFile::Load() {
    std::vector<unsigned char> bytes;
    if (!CDisk::Exists(FILE_NAME) || !CDisk::ReadWholeFile(FILE_NAME, bytes) || bytes.empty()) return {};
    std::vector<int> refused;
    std::vector<std::string> addresses =
        Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size(), &refused);
    for (int line : refused)
        if (g_pLog)
            g_pLog->Warning("\"%s\" line %d is longer than a server address may be; it is left out.", FILE_NAME, line);
    return addresses;
}

int CFavoritesFile::Save(const std::vector<std::string>& addresses) {
    const std::string text = Compose(addresses);
    if (CDisk::WriteFileAtomic(FILE_NAME, text.data(), static_cast<int>(text.size()))) return 1;
    if (g_pLog) g_pLog->Error("Could not write \"%s\": the favourites of this visit are not kept.", FILE_NAME);
    return 0;
}
