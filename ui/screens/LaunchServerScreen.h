#pragma once
#include <string>
#include "ui/screens/MenuScreen.h"

class CGame;
class CPlayerProfile;

// The host's match settings before the location: game type, the hunt's options, server name,
// time limit, player limit, password and dedicated. Every way out stores them in the
// current profile; NEXT starts the hosting session.
class CLaunchServerScreen : public CMenuScreen {
public:
    static constexpr int STATE_BACK = 1, STATE_NEXT = 2;
    static constexpr int GROUP_ERROR = 5;

    explicit CLaunchServerScreen(CUserInterface* ui) : CMenuScreen(ui, 12) {}

    int Create() override;
    void Process() override;
    void Render() override;

    // What the page holds, as ApplyServerSettings reads it.
    struct tagServerForm {
        int gameTypeChoice = -1;   // the selected option, -1 none
        std::string timeLimit, maxPlayers, password, serverName;
        int dedicated = 0, showHunters = 0, publish = 0, randomMaps = 0, autoKick = 0, noVehicles = 0;
    };
    // Copies the form into the profile (numbers clamped: time 0..999, players 1..32) and sets
    // the game's net mode (4 dedicated, else 3) and its game type from the choice.
    static void ApplyServerSettings(const tagServerForm& form, CPlayerProfile* profile, CGame* game);
    // The game type of a launch-screen choice (0 First Trophy, 1 Most Points, 2 Best
    // Trophy); -1 for any other value.
    static int GameTypeOfChoice(int choice);
    // The error box's text for a session start result; a result outside the table names it.
    static std::string ResultText(int result);

private:
    tagServerForm ReadForm() const;
    void StartHosting();
};
