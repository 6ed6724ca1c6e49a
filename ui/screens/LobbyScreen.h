#pragma once
#include <string>
#include <vector>
#include "ui/screens/MenuScreen.h"

class CGame;
class CPlayerProfile;

// The lobby of a multiplayer session: the hunter who takes part, the server's location, game
// type and players, the countdown to the start and the server's message of the day. NEXT
// goes to the locker; BACK leaves the session.
class CLobbyScreen : public CMenuScreen {
public:
    static constexpr int STATE_BACK = 1, STATE_NEXT = 2;
    static constexpr int GROUP_DISCONNECT = 5, GROUP_MOTD = 6;
    static constexpr int QUICK_HUNT_DATA = 256;   // data words from here on name quick-hunt hunters
    static constexpr int MOTD_MAX = 255;

    explicit CLobbyScreen(CUserInterface* ui) : CMenuScreen(ui, 20) {}

    int Create() override;
    void Process() override;
    void Render() override;

    struct tagRow {
        std::string text;
        int data;
    };
    // The campaign hunters by name, then "<name> (quick-hunt)" with 256 + their index.
    static std::vector<tagRow> RowsOf(const CPlayerProfile& profile);
    // The stored row brought into a list of count rows (-1 for an empty list).
    static int ClampLobbyRow(int row, int count);
    // Hunt mode and hunter selection of a row's data word; -1 (no selection) keeps the quick hunt.
    static void ApplyHunterChoice(int data, CGame* game, CPlayerProfile* profile);
    // "Game will begin in %d seconds." before the start, "Game has begun." from hunt time 0 on.
    static std::string CountdownText(float huntTime);
    // The server line of a 76-byte status record: game-type name and "players/maximum".
    static std::string GameTypeText(const unsigned char status[76]);
    static std::string PlayersText(const unsigned char status[76]);

private:
    void ShowHunterModel();
    void Leave(int state);
};
