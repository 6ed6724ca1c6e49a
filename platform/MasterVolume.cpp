#include "platform/MasterVolume.h"
#include <cmath>
#include "engine/Sndfx.h"
#include "engine/Systems.h"

namespace {
// The audio backend's master volume, seen as a control of 0..65535.
class CBackendMasterVolume : public CMasterVolume {
public:
    static constexpr unsigned int RANGE = 65535;
    int GetRange(unsigned int* minimum, unsigned int* maximum) override {
        if (!g_pSndfx) return 0;
        *minimum = 0;
        *maximum = RANGE;
        return 1;
    }
    int GetValue(unsigned int* value) override {
        if (!g_pSndfx) return 0;
        const float level = g_pSndfx->GetMasterVolume();
        *value = !(level > 0.0f) ? 0 : level >= 1.0f ? RANGE : static_cast<unsigned int>(std::nearbyint(level * RANGE));
        return 1;
    }
    int SetValue(unsigned int value) override {
        if (!g_pSndfx) return 0;
        g_pSndfx->SetMasterVolume(static_cast<float>(value > RANGE ? RANGE : value) / static_cast<float>(RANGE));
        return 1;
    }
};

CBackendMasterVolume backendVolume;
CMasterVolume* device = nullptr;

CMasterVolume* Device() { return device ? device : &backendVolume; }

constexpr int CONTROL_HANDLE = 1;
}

void SetMasterVolumeDevice(CMasterVolume* newDevice) { device = newDevice; }

int OpenMasterVolumeControl(unsigned int* minimum, unsigned int* maximum, unsigned int* controlId) {
    unsigned int low = 0, high = 0;
    if (!Device()->GetRange(&low, &high)) return 0;
    if (minimum) *minimum = low;
    if (maximum) *maximum = high;
    if (controlId) *controlId = 0;
    return CONTROL_HANDLE;
}

int SetMasterVolume(float fraction) {
    unsigned int minimum = 0, maximum = 0;
    if (!OpenMasterVolumeControl(&minimum, &maximum)) return 0;
    const unsigned int range = maximum - minimum;
    // Rounded in the float product as the mixer's callers always did; a fraction outside
    // 0..1 can only mean the nearest end of the range, never a wrapped value.
    const float product = std::nearbyint(static_cast<float>(range) * fraction);
    unsigned int step = 0;
    if (product >= static_cast<float>(range)) step = range;
    else if (product > 0.0f) step = static_cast<unsigned int>(product);
    return Device()->SetValue(minimum + step);
}

int GetMasterVolume(float* fraction) {
    unsigned int minimum = 0, maximum = 0;
    if (!fraction || !OpenMasterVolumeControl(&minimum, &maximum)) return 0;
    // A control whose range is empty has no position to report.
    if (maximum == minimum) return 0;
    unsigned int value = 0;
    if (!Device()->GetValue(&value)) return 0;
    *fraction = static_cast<float>(value - minimum) / static_cast<float>(maximum - minimum);
    return 1;
}
