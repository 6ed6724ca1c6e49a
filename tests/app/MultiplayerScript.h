#pragma once
#include <string>
#include "tests/app/JourneyScript.h"

// Steps of input scripts through the multiplayer menus, in design pixels (see CScript).
namespace journey {
// Clears a text box of the launch screen before the new text.
inline const std::string BACKSPACES(14, '\b');

// The main menu's MULTIPLAYER.
inline void Multiplayer(CScript& s) { s.Click(161, 444); }

// On the launch-server screen: the server's name, its password (none: left empty) or
// DEDICATED, the maximum players and First Trophy Hunt; then NEXT.
inline void LaunchServer(CScript& s, const std::string& name, const char* password, const char* maxPlayers,
                         bool dedicated = false) {
    s.Click(520, 185);   // server name
    s.Text((BACKSPACES + name).c_str());
    if (password) {
        s.Click(520, 408);   // password
        s.Text(password);
    }
    if (dedicated) s.Click(581, 449);   // DEDICATED
    s.Click(506, 334);   // max players
    s.Text((BACKSPACES + maxPlayers).c_str());
    s.Click(130, 190);   // First Trophy Hunt
    s.Wait(5);
    s.Click(846, 664);   // NEXT
}

// On the join screen, once the cue tells that a server is listed: the first one's JOIN, and
// the password in its box with OK when one is given.
inline void JoinListed(CScript& s, const std::string& listedCue, const char* password) {
    s.Hold(listedCue);
    s.Wait(10);
    s.Click(291, 596);   // JOIN
    s.Wait(20);
    if (!password) return;
    s.Text(password);
    s.Wait(5);
    s.Click(428, 438);   // the password box's OK
}

// The multiplayer menu's JOIN LOCAL GAME and JOIN INTERNET GAME.
inline void JoinLocalGame(CScript& s) { s.Click(230, 296); }
inline void JoinInternetGame(CScript& s) { s.Click(230, 369); }
}  // namespace journey
