#pragma once

class COrvelWorld;
class CGlContext;

// Where the video mode sits in the window's drawable.
struct tagScreenMapping {
    int videoWidth = 800, videoHeight = 600;
    int drawableWidth = 800, drawableHeight = 600;
    float scale = 1, offsetX = 0, offsetY = 0;
};

// Draws a scene in 3-D from its camera, in its viewport: terrain, water and models with
// simple lighting and fog. Called with the drawing lock held and the context current.
class CGlRenderer {
public:
    void Render(COrvelWorld* world, int scene, CGlContext& context, const tagScreenMapping& screen);
    int GetDrawnInstances() const { return drawnInstances; }
private:
    int drawnInstances = 0;
};
