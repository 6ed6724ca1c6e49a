/*
 * Keeps a veil level that each Draw moves by the engine time since the previous one, then blends
 * over the whole video area. The start methods only set up the ramp; without further Draw calls
 * the level stands still.
 */
#include "ui/Fade.h"
#include "engine/Grfx.h"
#include "engine/Numbers.h"
#include "engine/Time.h"
#include "ui/ControlManager.h"

int CFade::Create(const char* newName, float newDuration, const tagUIColor& newColor) {
    name = newName ? newName : "";
    duration = newDuration;
    color[0] = newColor.r;
    color[1] = newColor.g;
    color[2] = newColor.b;
    return newDuration == 0.0f ? 0 : 1;
}

void CFade::StartFadeIn() {
    level = 1.0f;
    direction = -1.0f;
    timeNow = 0.0f;
}

void CFade::StartFadeOut() {
    direction = 1.0f;
    timeNow = 0.0f;
}

void CFade::SetLevel(float newLevel) {
    level = newLevel;
    direction = 0.0f;
}

void CFade::Draw() {
    timeBefore = timeNow;
    timeNow = GetTime();
    // A zero timeBefore marks the first Draw of a ramp, which takes no step. With a duration of 2,
    // a later step of 0.5 seconds moves the level by 0.25.
    timeStep = timeBefore == 0.0f ? 0.0f : timeNow - timeBefore;
    level += timeStep / duration * direction;
    // Both ends are set exactly, since IsClear and IsOpaque compare for equality.
    if (level < 0.0f) level = 0.0f;
    if (level >= 1.0f) level = 1.0f;
    CGrfx* grfx = container->GetGrfx();
    if (level == 0.0f || !grfx) return;
    grfx->Blit2D(-1, 0.0f, 0.0f, static_cast<float>(container->GetVideoWidth()),
                 static_cast<float>(container->GetVideoHeight()), FloatToInt(level * 255.0f), 0, color[0], color[1],
                 color[2], 0, nullptr, 0, 0, 0, 0);
}
