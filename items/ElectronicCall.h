#pragma once
#include "items/Call.h"

// A calling device the hunter sets down 20 units ahead, facing him, resting on the ground. It
// sounds at its own place every Duration and calls the listed species to it; a second use near
// it and in view picks it up. Arrows stick in it. State while placed: x, y, z, heading as f32.
class CElectronicCall : public CCall {
public:
    static constexpr unsigned STATE_SIZE = 16;

    explicit CElectronicCall(CHunter* owner) : CCall(owner) {}
    ~CElectronicCall() override { CElectronicCall::Release(); }

    int Update() override;
    int Use(int held) override;
    void Release() override;
    float* GetPlacedPosition() override;
    void* GetNetState(unsigned* size) override;
    int SetNetState(void* block, unsigned size) override;

    int PlaceDevice(const float position[3], float heading);   // 1 when the device was made

    COrvelModelInstance* GetDevice() const { return device; }
    float GetDeviceHeading() const { return deviceHeading; }
    int GetDeviceSound() const { return deviceSound; }

private:
    void RemoveDevice();

    COrvelModelInstance* device = nullptr;
    float devicePosition[3] = {0.0f, 0.0f, 0.0f};
    float deviceHeading = 0.0f;
    int deviceSound = -1;
    float lastCall = -999.0f;
};
