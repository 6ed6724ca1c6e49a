/*
 * Keeps a skeletal animation attached to the skeleton of the interface model and sets its pose
 * before the base class draws it. Loading runs model first, animation second, because the skeleton
 * is taken from the model's instance; releasing runs the other way round. The animation file must
 * be named before LoadModel for the two to load together, otherwise LoadAnimation has to be called
 * afterwards. Draw advances the clock, picks two neighbouring frames with a blend between them,
 * and remembers them for GetLastPose.
 */
#include "ui/HunterModelView.h"
#include <algorithm>
#include <cmath>
#include "engine/Memory.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelSkeleton.h"
#include "engine/OrvelWorld.h"
#include "engine/Strings.h"
#include "game/Globals.h"
#include "ui/ControlManager.h"

int CHunterModelView::LoadModel(const char* file, float newScale) {
    const char* wanted = file ? file : "";
    if (!StrICmp(wanted, modelFile.c_str()) && newScale == scale) return 1;
    // The animation is taken off the old skeleton before the base class changes the model under
    // it.
    UnloadAnimation();
    CModelView::LoadModel(file, newScale);
    LoadAnimation();
    return 1;
}

int CHunterModelView::LoadAnimation() {
    if (animationFile.empty() || !instance || !g_pRender) return 0;
    UnloadAnimation();
    SelectInterfaceScene(1);
    animationResource = g_pRender->LoadResource(animationFile.c_str(), nullptr);
    SelectInterfaceScene(0);
    if (animationResource < 0) return 0;
    skeleton = static_cast<COrvelSkeleton*>(instance->GetComponent(0));
    // From here on a failure leaves the resource index set, so the next UnloadAnimation still
    // releases the resource.
    if (!skeleton) return 0;
    animationObject = g_pRender->GetResourceObject(animationResource);
    if (animationObject) animation = skeleton->AddAnimation(animationObject, 0, nullptr);
    return animation ? 1 : 0;
}

void CHunterModelView::UnloadAnimation() {
    if (skeleton && animation) skeleton->RemoveAnimation(animation);
    if (animationResource >= 0 && g_pRender) {
        SelectInterfaceScene(1);
        g_pRender->ReleaseResource(animationResource);
        SelectInterfaceScene(0);
    }
    animationResource = -1;
    animationObject = nullptr;
    animation = nullptr;
    skeleton = nullptr;
}

void CHunterModelView::ReleaseResources() {
    UnloadAnimation();
    CModelView::ReleaseResources();
}

void CHunterModelView::GetLastPose(int* frameA, int* frameB, float* blend) const {
    if (frameA) *frameA = lastFrameA;
    if (frameB) *frameB = lastFrameB;
    if (blend) *blend = lastBlend;
}

void CHunterModelView::Draw() {
    RefreshInstance();
    if (!instance && skeleton) {
        // The skeleton went with its instance; the bone map is the view's own block.
        FastFree(animation);
        animation = nullptr;
        skeleton = nullptr;
    }
    if (animationResource >= 0 && instance && animation && animationObject && !container->IsDrawOnly()) {
        if (!frozen) animationTime += container->GetFrameTime() * FRAMES_PER_SECOND;
        const int frames = animationObject->GetCount();
        // An animation without frames poses nothing.
        if (frames > 0) {
            const int last = frames - 1;
            // The clock wraps at the frame count, and the last frame blends back into the first.
            // With 40 frames and a time of 39.25, a is 39, b is 0 and blend is 0.25. A time of
            // -0.5 stays negative here, and the clamps below turn it into frame 0 with blend 0.
            animationTime = std::fmod(animationTime, static_cast<float>(frames));
            if (!std::isfinite(animationTime)) animationTime = 0.0f;
            const int a = std::clamp(static_cast<int>(std::floor(animationTime)), 0, last);
            const int b = a + 1 > last ? 0 : a + 1;
            const float blend = std::clamp(animationTime - static_cast<float>(a), 0.0f, 1.0f);
            skeleton->PlayAnimation(animation, animationObject, static_cast<float>(a), static_cast<float>(b), blend, 1.0f);
            lastFrameA = a;
            lastFrameB = b;
            lastBlend = blend;
        }
    }
    CModelView::Draw();
}
