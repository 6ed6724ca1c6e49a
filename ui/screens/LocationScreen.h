#pragma once
#include <string>
#include <vector>
#include "ui/screens/MenuScreen.h"

struct CLevelInfo;
struct CPreyEntry;

// The hunting location and the options of the hunt: start hour, game speed, snow and rain,
// dangerous animals, expert mode; the level's preview, comments and bag limits.
class CLocationScreen : public CMenuScreen {
public:
    static constexpr int STATE_BACK = 1, STATE_NEXT = 2;

    explicit CLocationScreen(CUserInterface* ui) : CMenuScreen(ui, 8) {}

    int Create() override;
    void Process() override;
    void Render() override;

    void ShowLocationComments();

    // 1 when the level has a property of that name (any case); its value into *value.
    static int FindProperty(const CLevelInfo* level, const char* name, const char** value = nullptr);
    // The comments as shown: "[Custom Map] " before those of a level without "VLT_Custom".
    static std::string CommentsOf(const CLevelInfo* level);
    // The bag-limit lines of a level's prey.
    static std::string BagLimitText(const std::vector<CPreyEntry>& prey);
    // "5 pm", "12 pm", "6 am".
    static std::string StartHourCaption(int hour);
    // The level a random-map host starts on: from the drawn one on, the first without
    // "dont_rand_this_map"; the drawn one when every level has it. -1 without levels.
    static int RandomLevel(const CLevelInfo* levels, int count, int randomValue);

private:
    void StoreOptions();
};
