#pragma once
#include <string>

// A fresh user folder for one test, removed again at the end. The game folder is
// the given one (the bundled data by default).
class CTempUserFolder {
public:
    explicit CTempUserFolder(const std::string& gameFolder = KM_GAME_DATA_DIR);
    ~CTempUserFolder();
    const std::string& Path() const { return path; }
    std::string File(const std::string& relative) const { return path + "/" + relative; }
private:
    std::string path;
    std::string previousGame, previousUser;
};
