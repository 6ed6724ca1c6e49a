#pragma once
#include "ui/Control.h"

// The level map of the start-position screen: the chosen start point as a pin that follows
// the mouse while a button is held on the map, and the other players' hunters as pins.
// The point is kept as fractions (u, v) of the map; it is stored for the level in the
// player's profile and handed to the game client when the control goes.
class CLocationMap : public CControl {
public:
    static constexpr float EDGE_MARGIN = 1500.0f;   // world units a start point keeps from the level's edge

    explicit CLocationMap(CControlManager* container) : CControl(container) {}
    ~CLocationMap() override;
    int GetType() override { return CONTROL_LOCATION_MAP; }
    void Draw() override;
    void ReleaseResources() override;
    void OnMouseHeld() override;
    int Create(const char* name, float left, float top, float right, float bottom, const char* ownPin,
               const char* otherPin, int outlineAlpha);
    using CControl::Create;

    float GetU() const { return u; }
    float GetV() const { return v; }
    int GetOutlineAlpha() const { return outlineAlpha; }

    // The level's extent from the loaded terrain; 0 when it has none (no level, no cells).
    static int GetLevelExtent(float* width, float* depth);
    static void WorldToMap(float width, float depth, float x, float z, float* u, float* v);
    static void MapToWorld(float width, float depth, float u, float v, float* x, float* z);
    // The point kept EDGE_MARGIN inside each edge; on a level too narrow the far bound wins.
    static void ClampToLevel(float width, float depth, float* x, float* z);
    // The decimal number after key (any case) in a "Start_pos" text, up to ',' or ';' or the
    // end; 0 for a missing key or no number.
    static float StartPositionValue(const char* text, const char* key);

private:
    void DrawPin(int texture, float pinU, float pinV);

    int ownResource = -1, ownTexture = -1;
    int otherResource = -1, otherTexture = -1;
    float u = 0.0f, v = 0.0f;
    int outlineAlpha = 0;
    int handOver = 0;
};
