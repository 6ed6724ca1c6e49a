#pragma once
#include <memory>
#include <string>
#include "tests/support/TempUserFolder.h"

class CNullInput;
class CNullGrfx;

// The engine with the null backend in a fresh user folder, its objects in the game's
// globals (as start-up leaves them), for tests that step CGame without the start-up.
class CHeadlessEngine {
public:
    explicit CHeadlessEngine(const std::string& gameFolder = KM_GAME_DATA_DIR, const char* configFile = "Orvel.cfg");
    ~CHeadlessEngine();
    CHeadlessEngine(const CHeadlessEngine&) = delete;
    CHeadlessEngine& operator=(const CHeadlessEngine&) = delete;

    bool Ok() const { return ok; }
    CNullInput* Input() const;
    CNullGrfx* Grfx() const;
    const CTempUserFolder& Folder() const { return *folder; }
    std::string Log() const;   // the log file so far

private:
    std::unique_ptr<CTempUserFolder> folder;
    bool ok = false;
};

// Whether CGame::Init can reach the menus with the bundled data: the fonts load and a
// database exists. Empty when it can, else the reason (for the failing test's message).
std::string WhyMenusUnreachable();
// Whether CGame::Init itself can succeed (the fonts load); empty when it can.
std::string WhyInitFails();
