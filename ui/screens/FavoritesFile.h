#pragma once
#include <string>
#include <vector>

// "Profiles\Favorites.txt": the server addresses the player keeps for the Internet join,
// one a line.
class CFavoritesFile {
public:
    static constexpr const char* FILE_NAME = "Profiles\\Favorites.txt";
    static constexpr int MAX_LINE = 512;      // longer lines are refused
    static constexpr int MAX_ADDRESS = 127;   // what a search record holds

    // The addresses of a file's bytes: NUL bytes read as blanks, lines end at a line feed
    // (carriage returns before it are dropped), empty lines are skipped, and a line longer
    // than MAX_LINE or an address longer than MAX_ADDRESS is refused (its number goes to
    // refused when given).
    static std::vector<std::string> Parse(const char* data, size_t size, std::vector<int>* refused = nullptr);
    // The file's text: every address followed by "\n".
    static std::string Compose(const std::vector<std::string>& addresses);

    // The user's file; empty when there is none. Refused lines are logged.
    static std::vector<std::string> Load();
    // Written through a temporary file and a rename; 0 (logged) when it cannot be written,
    // and the old file is then left as it was.
    static int Save(const std::vector<std::string>& addresses);
};
