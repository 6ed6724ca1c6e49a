/*
 * Places a ground mark's model on demand and sets its alpha from age and camera distance. The
 * constructor only stores the placement; Update loads the model through the renderer, keeps its
 * handle and refreshes alpha and scale, and the destructor releases it.
 */
#include "game/FootstepMark.h"
#include <algorithm>
#include <cmath>
#include "engine/EngineTypes.h"
#include "engine/OrvelModelInstance.h"
#include "engine/OrvelResource.h"
#include "engine/OrvelWorld.h"
#include "engine/Systems.h"

CFootstepMark::CFootstepMark(const float p[3], const float m[9], float scale, float lifetime, int markResource,
                             float startTime)
    : lifetime(lifetime), startTime(startTime), markResource(markResource), scale(scale) {
    std::copy(p, p + 3, position);
    std::copy(m, m + 9, orientation);
}

CFootstepMark::~CFootstepMark() {
    if (modelHandle >= 0 && g_pRender) g_pRender->ReleaseModel(modelHandle);
    modelHandle = -1;
}

// Peaks at 0.75. With a lifetime of 60, ages 0.5 and 57.5 both give 0.375, and a distance of 250
// halves that to 0.1875. The fade-in is tested first, so it wins when the lifetime is too short
// for both.
float CFootstepMark::AlphaAt(float age, float lifetime, float distance) {
    float alpha = 0.75f;
    if (age < 1.0f) alpha = age * 0.75f;
    else if (age > lifetime - 5.0f) alpha = (1.0f - (age - (lifetime - 5.0f)) * 0.2f) * 0.75f;
    return alpha * (1.0f - std::clamp(distance / NEAR_RANGE, 0.0f, 1.0f));
}

void CFootstepMark::Update(float t) {
    if (!g_pRender) return;
    if (modelHandle < 0) {
        // A failed load is tried again the next time the mark is near.
        COrvelResource* resource = g_pRender->GetResourceObject(markResource);
        if (!resource || !resource->GetName()) return;
        tagModelDesc desc;
        desc.file = resource->GetName();
        std::copy(position, position + 3, desc.pos);
        std::copy(orientation, orientation + 9, desc.orient);
        modelHandle = g_pRender->LoadModel(&desc);
        if (modelHandle < 0) return;
    }
    COrvelModelInstance* instance = g_pRender->GetModelInstance(modelHandle);
    // The handle no longer names a model; dropping it makes the next Update load again.
    if (!instance) {
        modelHandle = -1;
        return;
    }
    float camera[3];
    g_pRender->GetCameraPosition(camera);
    const float dx = camera[0] - position[0], dy = camera[1] - position[1], dz = camera[2] - position[2];
    instance->SetAlpha(AlphaAt(t - startTime, lifetime, std::sqrt(dx * dx + dy * dy + dz * dz)));
    instance->SetScale(scale);
}
