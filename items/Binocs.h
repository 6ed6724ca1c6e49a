#pragma once
#include "items/HandItem.h"

// Binoculars: raised and switched on they zoom the first-person view behind a mask, measure the
// distance to what lies under the cross and name the animal there (the species, or with enough
// Presence an estimated weight and the gender, closer the longer the hunter looks). Switching
// the zoom off lets the view drift a little, as a hand-held look does.
class CBinocs : public CHandItem {
public:
    static constexpr int INFO_TEXT_SIZE = 256;
    static constexpr float INFO_TEXT_TIME = 4.0f;   // seconds an info text stays

    explicit CBinocs(CHunter* owner) : CHandItem(owner) {}

    int GetType(int level) override { return level < 0 || level == 1 ? ITEM_BINOCS : CItem::GetType(level); }
    int Update() override;
    int DrawHUD() override;
    int Use(int held) override;   // a fresh press while raised toggles the zoom

    // Shows a text (cut to 255 characters) for four seconds from now.
    void SetInfoText(const char* text);
    void UpdateZoom();
    void StartLookDrift();
    void UpdateLookDrift();
    // The identification of an animal: its species, or "<w> pounds <gender> <species>".
    static void FormatIdentification(char out[INFO_TEXT_SIZE], const char* species, int gender, int weight,
                                     int withWeight);

    int IsZoomed() const { return zoomed; }
    float GetZoomProgress() const { return zoomProgress; }
    float GetRange() const { return range; }
    const char* GetInfoText() const { return infoText; }
    float GetInfoFade() const { return infoFade; }
    float GetInfoDuration() const { return infoDuration; }
    float GetPitchDrift() const { return drift[0]; }
    float GetYawDrift() const { return drift[1]; }
    int GetModelLink() const { return handLink; }

private:
    COrvelModelInstance* GetBinocularModel() const;

    float zoomProgress = 0.0f;
    int zoomed = 0;
    float nextRangeTime = 0.0f;
    float range = 0.0f;
    char infoText[INFO_TEXT_SIZE] = {};
    float infoStart = 0.0f;
    float infoDuration = 0.0f;
    float infoFade = 0.0f;
    float drift[2] = {0.0f, 0.0f};   // pitch, yaw; each -1..1
};
