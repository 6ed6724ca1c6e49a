#pragma once
#include "items/Item.h"

class CHunter;
class CNetPipeList;

// The compass: a heading strip at the top centre of the HUD and, when the profile allows it
// (ShowPlayerPos), a small GPS map in the top-left corner with the hunter, his placed
// equipment, the other hunters (when the server shows them, with names on F5) and, under the
// super radar cheat, every animal. F6 hides the map. Both fade while a scope is up.
class CCompass : public CItem {
public:
    static constexpr int KEY_NAMES = 0x3F;   // F5
    static constexpr int KEY_MAP = 0x40;     // F6

    explicit CCompass(CHunter* owner) : CItem(owner) {}

    int GetType(int level) override { return level < 0 || level == 1 ? ITEM_COMPASS : CItem::GetType(level); }
    int Init(CItemProfile* profile, int index) override;
    int DrawHUD() override;

    int DrawDial();
    int DrawGps();
    void DrawGpsBlip(float x, float z, int r, int g, int b);
    void DrawGpsPlayers(CHunter* hunter);   // the name label above a remote hunter's marker

    // The cleaned name of a hunter's score record in a list, found by its key (his client id)
    // or, while he has none, by the record's hunter id, which then becomes his key. 1 when found.
    static int ReadLabel(CNetPipeList* list, CHunter* hunter, int recordHunterId, char name[32]);
    // The view heading the strip shows for a camera orientation (degrees, 0 along +z).
    static float ViewHeading(const float camera[9]);

    int IsGpsAllowed() const { return gpsAllowed; }
    int IsMapShown() const { return mapShown; }
    int AreNamesShown() const { return namesShown; }

private:
    struct Layout {
        int w, h, size, x0, y0, margin, half, top;
        float fade;
    };
    Layout GetLayout() const;
    void MapPoint(const Layout& l, float x, float z, int* px, int* py) const;
    void ReadToggles();

    int gpsAllowed = 0;
    int mapKeyPrevious = 1;
    int mapShown = 1;
    int namesKeyPrevious = 1;
    int namesShown = 0;
};
