#pragma once

class COrvelModelInstance;

// The animation object of an instance: the box corners of its current pose, model space.
// Corner i: x max when bit 1, z max when bit 2, y min (the bottom) when bit 0 - so the
// odd corners 1, 3, 5, 7 are the bottom ones, as for COrvelResource::GetEntry.
class COrvelAnimator {
public:
    const float* GetCorner(int i);   // null out of range
    const float* GetLowestPoint() { return GetCorner(1); }
    // GetLowestPoint()[1], worked out alone for a pose whose box is not kept yet.
    float GetLowestHeight();
private:
    friend class COrvelModelInstance;
    friend class CSceneSystem;
    COrvelAnimator() = default;
    void Update();
    COrvelModelInstance* instance = nullptr;
    unsigned int serial = 0;
    int valid = 0;
    float corners[8][3] = {};
    // GetLowestHeight's answer alone, for the pose of heightSerial.
    unsigned int heightSerial = 0;
    int heightValid = 0;
    float height = 0.0f;
};
