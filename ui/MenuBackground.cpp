#include "ui/MenuBackground.h"
#include <algorithm>
#include "engine/EngineTypes.h"
#include "engine/Grfx.h"
#include "engine/Log.h"
#include "engine/Memory.h"
#include "engine/Numbers.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelWorld.h"
#include "engine/Random.h"
#include "game/Game.h"
#include "game/Globals.h"

namespace {
const char* const BACKGROUND_FILE = "Data\\Art2D\\Interface\\Animation\\BG.tga";
const char* const STRIP_FILE = "Data\\Art2D\\Interface\\Animation\\FG.pcx";
const char* const MOOSE_FILE = "Data\\Art2D\\Interface\\Animation\\Moose_interface.j3d";
const char* const FOG_FILE = "Data\\Scenery\\Fog\\Null.fog";

float RandomFraction() { return static_cast<float>(OrvelRand()) / 32767.0f; }

void SelectScene(int which) {
    if (g_pGame) g_pGame->SetActiveScene(which);
    else if (g_pRender && which == 0) g_pRender->SetActiveScene(0);
}

int LoadPicture(const char* file, int* resource, int* texture) {
    *resource = g_pRender->LoadResource(file);
    *texture = *resource >= 0 ? g_pRender->GetTextureId(*resource) : -1;
    return *resource >= 0 && *texture >= 0;
}
}  // namespace

const char* const CMenuBackground::ANIMATION_FILES[ANIMATIONS] = {
    "Data\\Art2D\\Interface\\Animation\\Moose_interface_Comendo.skl",
    "Data\\Art2D\\Interface\\Animation\\Moose_interface_Bai_Cab.skl",
    "Data\\Art2D\\Interface\\Animation\\Moose_interface_Lev_Cab.skl",
    "Data\\Art2D\\Interface\\Animation\\Moose_interface_Olhando.skl",
    "Data\\Art2D\\Interface\\Animation\\Moose_interface_Parado.skl",
};

CMenuBackground::~CMenuBackground() { Release(); }

int CMenuBackground::Fail(const char* what, const char* file) {
    if (g_pLog) g_pLog->Error("Menu background: %s \"%s\".", what, file);
    Release();
    return 0;
}

int CMenuBackground::Init(int placeFog) {
    Release();
    if (!g_pRender) return Fail("no engine to load", BACKGROUND_FILE);
    if (!LoadPicture(BACKGROUND_FILE, &backgroundResource, &backgroundTexture))
        return Fail("could not load the picture", BACKGROUND_FILE);
    if (!LoadPicture(STRIP_FILE, &stripResource, &stripTexture)) return Fail("could not load the picture", STRIP_FILE);

    mooseResource = g_pRender->LoadResource(MOOSE_FILE);
    if (mooseResource < 0) return Fail("could not load the model", MOOSE_FILE);
    SelectScene(2);
    tagModelDesc desc;
    desc.file = MOOSE_FILE;
    mooseModel = g_pRender->LoadModel(&desc);
    COrvelModelInstance* moose = mooseModel >= 0 ? g_pRender->GetModelInstance(mooseModel) : nullptr;
    const tagModelCamera* camera = moose && moose->GetCameraCount() ? moose->GetCamera(1) : nullptr;
    if (!camera) {
        SelectScene(0);
        return Fail(moose ? "the model holds no camera" : "could not place the model", MOOSE_FILE);
    }
    g_pRender->SetCameraPosition(camera->pos);
    g_pRender->SetCameraOrientation(camera->orient);
    g_pRender->SetCameraFov(30.0f);
    if (placeFog) {
        tagModelDesc fog;
        fog.file = FOG_FILE;
        fogModel = g_pRender->LoadModel(&fog);
    }
    SelectScene(0);

    for (int i = 0; i < ANIMATIONS; ++i) {
        animationResources[i] = g_pRender->LoadResource(ANIMATION_FILES[i]);
        if (animationResources[i] < 0) return Fail("could not load the animation", ANIMATION_FILES[i]);
        auto* skeleton = static_cast<COrvelSkeleton*>(moose->GetComponent(0));
        if (!skeleton) return Fail("the model has no skeleton for", ANIMATION_FILES[i]);
        animations[i] = g_pRender->GetResourceObject(animationResources[i]);
        animationMaps[i] = animations[i] ? skeleton->AddAnimation(animations[i], 0, nullptr) : nullptr;
        if (!animationMaps[i]) return Fail("could not add the animation", ANIMATION_FILES[i]);
    }
    currentAnimation = FloatToInt(4.0f * RandomFraction());
    stripTime = 0.0f;
    animationTime = 0.0f;
    return 1;
}

void CMenuBackground::Release() {
    for (int i = 0; i < ANIMATIONS; ++i) {
        // The maps are the skeleton's blocks; with the model gone they are freed directly.
        COrvelModelInstance* moose = mooseModel >= 0 && g_pRender ? g_pRender->GetModelInstance(mooseModel) : nullptr;
        auto* skeleton = moose ? static_cast<COrvelSkeleton*>(moose->GetComponent(0)) : nullptr;
        if (animationMaps[i]) {
            if (skeleton) skeleton->RemoveAnimation(animationMaps[i]);
            else FastFree(animationMaps[i]);
        }
        animationMaps[i] = nullptr;
        animations[i] = nullptr;
        if (animationResources[i] >= 0 && g_pRender) g_pRender->ReleaseResource(animationResources[i]);
        animationResources[i] = -1;
    }
    if (g_pRender) {
        if (fogModel >= 0) g_pRender->ReleaseModel(fogModel);
        if (mooseModel >= 0) g_pRender->ReleaseModel(mooseModel);
        for (int handle : {mooseResource, stripResource, backgroundResource})
            if (handle >= 0) g_pRender->ReleaseResource(handle);
    }
    fogModel = mooseModel = mooseResource = -1;
    stripResource = stripTexture = backgroundResource = backgroundTexture = -1;
}

int CMenuBackground::StripFrame(float time) { return std::clamp(FloatToInt(time * 20.0f), 0, 19); }

int CMenuBackground::NextAnimation(int current, float (*random)()) {
    switch (current) {
    case 0: return random() <= 0.9f ? 0 : 2;
    case 1: return 0;
    case 2: return random() <= 0.75f ? 4 : 3;
    default:
        if (random() <= 0.25f) return random() <= 0.5f ? 3 : 1;
        return 4;
    }
}

void CMenuBackground::Draw(int w, int h, float frameTime) {
    if (g_pGrfx) {
        g_pGrfx->Blit2D(backgroundTexture, 0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), 255, 1, 255, 255,
                        255);
        stripTime += frameTime;
        if (stripTime >= 1.0f) stripTime -= 1.0f;
        const int frame = StripFrame(stripTime);
        const float x = static_cast<float>(512 * (frame % 2)), y = static_cast<float>(100 * (frame / 2));
        g_pGrfx->Blit2DMapped(stripTexture, 0.0f, static_cast<float>(FloatToInt(static_cast<float>(h) * 0.7395833f)),
                              static_cast<float>(w + 1),
                              static_cast<float>(FloatToInt(static_cast<float>(h) * 0.2604167f) + 1), x + 1.0f,
                              y + 1.0f, x + 512.0f, y + 100.0f, 0, 0, 255, 1, 0, 0, 0);
    }

    animationTime += frameTime * 20.0f;
    COrvelResource* animation = animations[currentAnimation];
    const int count = animation ? animation->GetCount() : 0;
    if (count >= 1) {
        const int last = count - 1;
        int a = std::clamp(FloatToInt(animationTime - 0.4999f), 0, last);
        int b = 0;
        float blend = 0.0f;
        if (a == last) {
            currentAnimation = NextAnimation(currentAnimation, RandomFraction);
            animationTime = 0.0f;
            a = 0;
            COrvelResource* next = animations[currentAnimation];
            b = next && next->GetCount() > 1 ? 1 : 0;
        } else {
            b = std::clamp(a + 1, 0, last);
            blend = std::clamp(animationTime - static_cast<float>(a), 0.0f, 1.0f);
        }
        COrvelModelInstance* moose = mooseModel >= 0 && g_pRender ? g_pRender->GetModelInstance(mooseModel) : nullptr;
        auto* skeleton = moose ? static_cast<COrvelSkeleton*>(moose->GetComponent(0)) : nullptr;
        if (skeleton && animations[currentAnimation])
            skeleton->PlayAnimation(animationMaps[currentAnimation], animations[currentAnimation],
                                    static_cast<float>(a), static_cast<float>(b), blend, 1.0f);
    }
    if (g_pGame) g_pGame->RenderPreviewScene();
}
