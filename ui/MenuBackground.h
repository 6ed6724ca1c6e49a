#pragma once
#include <vector>

class COrvelResource;
struct tagBoneMap;

// The living picture behind every menu screen: a full-screen picture, an animated strip
// along the bottom and a moose in the background scene that eats, raises its head, looks
// around and stands, one animation after another. Everything it loads it releases again.
class CMenuBackground {
public:
    static constexpr int ANIMATIONS = 5;
    static const char* const ANIMATION_FILES[ANIMATIONS];

    CMenuBackground() = default;
    ~CMenuBackground();
    CMenuBackground(const CMenuBackground&) = delete;
    CMenuBackground& operator=(const CMenuBackground&) = delete;

    // Loads the pictures, places the moose and takes its camera. placeFog: the interface
    // loaded its fog, which the background scene gets too. 0 at the first load that fails
    // (logged; what was loaded is released).
    int Init(int placeFog);
    void Release();
    // One frame: picture, strip, moose posed and the background scene rendered.
    void Draw(int width, int height, float frameTime);

    // The animation that follows the current one at its end; random() gives 0..1.
    static int NextAnimation(int current, float (*random)());
    static int StripFrame(float stripTime);   // 0..19

    // The strip is drawn as bands of whole screen rows (where it is enlarged and its picture
    // is not uploaded smaller than half its size). Each band is drawn, at each strip
    // frame, from the first frame of the run in which the texels it samples, as the strip's
    // tint shows them (with a border for the filter), stay the same, so a band that looks the
    // same draws the same quad as the frame before. source: that frame, for each strip frame.
    static constexpr int STRIP_FRAMES = 20;
    struct tagStripBand {
        int top = 0, bottom = 0;   // screen rows from the strip's top, bottom exclusive
        int source[STRIP_FRAMES] = {};
    };
    // Bands for a strip bandHeight rows high from the picture's texels as shown, a byte each
    // (width x height, rows from the top); empty when the picture cannot hold the cells.
    static std::vector<tagStripBand> StripBands(const unsigned char* texels, int width, int height, int bandHeight);
    // The strip of one frame as its bands' blits: the strip's cell layout, as Draw issues them.
    static void DrawStrip(int texture, const std::vector<tagStripBand>& bands, int frame, int w, int h);

    int GetCurrentAnimation() const { return currentAnimation; }
    void SetCurrentAnimation(int index) { currentAnimation = index; animationTime = 0.0f; }
    float GetStripTime() const { return stripTime; }
    float GetAnimationTime() const { return animationTime; }
    int GetBackgroundTexture() const { return backgroundTexture; }
    int GetStripTexture() const { return stripTexture; }
    int GetMooseModel() const { return mooseModel; }

private:
    int Fail(const char* what, const char* file);

    int backgroundResource = -1, backgroundTexture = -1;
    int stripResource = -1, stripTexture = -1;
    int mooseResource = -1, mooseModel = -1;
    int fogModel = -1;
    int animationResources[ANIMATIONS] = {-1, -1, -1, -1, -1};
    COrvelResource* animations[ANIMATIONS] = {};
    tagBoneMap* animationMaps[ANIMATIONS] = {};
    // The strip's texels as its black tint shows them (empty: drawn as one blit) and its bands
    // for bandsHeight.
    std::vector<unsigned char> stripTexels;
    int stripWidth = 0, stripHeight = 0;
    std::vector<tagStripBand> stripBands;
    int bandsHeight = -1;
    float stripTime = 0.0f;
    float animationTime = 0.0f;
    int currentAnimation = 0;
};
