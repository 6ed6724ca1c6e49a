#pragma once
#include <memory>
#include <string>
#include <vector>

class CModelData;
class CAnimationData;
class CLevelData;
class CEffectData;

// What a loaded file is.
enum EResourceType : int {
    RES_NONE = 0,
    RES_PICTURE,      // .tga .pcx .png .jpg (fonts too)
    RES_SOUND,        // .wav
    RES_MODEL,        // .j3d
    RES_ANIMATION,    // .skl
    RES_LAYER,        // .lay decals, footprints, cloud layers
    RES_PARTICLES,    // .par
    RES_RENDERFX,     // .rfx
    RES_FOG,          // .fog
    RES_LEVEL,        // level.ter
};

// A loaded file (COrvelWorld::GetResourceObject). Engine-owned: one object per file,
// shared by every load of that file and by the instances placed from it; it goes when
// the last load is released and no instance uses it.
class COrvelResource {
public:
    int GetCount();                    // frames of an animation; 1 for everything else
    int GetWidth();                    // pictures: pixels; sounds: frequency; animations: rate
    int GetHeight();                   // pictures: pixels; sounds: length in milliseconds
    int GetHandle();
    const float* GetEntry(int i);      // models: bounding box corner i (0..7, odd ones at the bottom)
    const char* GetName();             // the file name as loaded
    const char* GetDescription();      // levels: the description; else the file name
    void SetParameter(float value);    // levels: tree density share of the scattered objects (0..1)

    // Engine side.
    int GetType() const { return type; }
    float GetParameter() const { return parameter; }
    int GetTextureId() const { return textureId; }
    int GetSoundId() const { return soundId; }
    const CModelData* GetModel() const { return model.get(); }
    const CAnimationData* GetAnimation() const { return animation.get(); }
    const CLevelData* GetLevel() const { return level.get(); }
    const CEffectData* GetEffect() const { return effect.get(); }
    int GetLoadCount() const { return loads; }
    int GetUserCount() const { return users; }

private:
    friend class CSceneSystem;
    int type = RES_NONE;
    int handle = -1;
    std::string name;
    int loads = 0;          // LoadResource calls not yet released
    int users = 0;          // instances and other resources holding it
    float parameter = 1.0f;
    int textureId = -1;
    int soundId = -1;
    int width = 0, height = 0, count = 1;
    std::shared_ptr<CModelData> model;
    std::shared_ptr<CAnimationData> animation;
    std::shared_ptr<CLevelData> level;
    std::shared_ptr<CEffectData> effect;
    std::vector<int> depends;   // resources this one holds a load of (a model's textures)
};
