#pragma once
#include <string>
#include <vector>
#include "net/PlayerResult.h"
#include "ui/screens/MenuScreen.h"

class CAnimalProfile;

// The results of a match: the ranking by the game type's rule, the winner and his best
// trophy, the players' numbers, the chat, the restart countdown, PLAY AGAIN and LEAVE GAME.
class CHuntSummaryScreen : public CMenuScreen {
public:
    static constexpr int STATE_BACK = 1, STATE_NEXT = 2;
    static constexpr int CHAT_MAX = 127;
    static constexpr int CHAT_LINE_MAX = 255;

    explicit CHuntSummaryScreen(CUserInterface* ui) : CMenuScreen(ui, 17) {}

    int Create() override;
    void Process() override;
    void Render() override;

    // Ranks in place by the rule of the game type; 1 when the first record satisfies it.
    // A player whose hunt was made illegal (total below 0) never satisfies it.
    static int SortHuntResults(std::vector<CPlayerResult>& results, int gameType);
    // The three number columns of a row: trophies, best-trophy points, total.
    static std::string TrophyCountText(const CPlayerResult& result);
    static std::string BestTrophyText(const CPlayerResult& result);
    static std::string CreditsText(const CPlayerResult& result);
    // "Moose Male (1020 pounds)"; empty when the trophy cannot be shown (no such profile, no
    // model for its sex, a sex other than 0 or 1, a weight that is no finite number of 0 or more).
    static std::string TrophyDescription(const CPlayerResult& result, const CAnimalProfile* profile);
    // The model scale, and whether the ribbon of a record trophy goes with it; a species
    // without a maximum weight counts the ratio as 1 and has no record.
    static float TrophyScale(float weight, float maximumWeight, int* record);
    // "Restart In %d Seconds", or "Restarting..." below 0.
    static std::string RestartText(float countdown);
    // "[name] text" within CHAT_LINE_MAX characters.
    static std::string ChatLine(const char* name, const char* text);

private:
    void AppendMessages();
    float countdown = 30.0f;
    int winnerFound = 0;
};
