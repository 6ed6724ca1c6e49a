#pragma once

// A speaker volume control: a value within an unsigned range. The game's master volume is
// a fraction 0..1 of that range.
class CMasterVolume {
public:
    virtual ~CMasterVolume() = default;
    virtual int GetRange(unsigned int* minimum, unsigned int* maximum) = 0;   // 0 when there is no control
    virtual int GetValue(unsigned int* value) = 0;                             // 1 when read
    virtual int SetValue(unsigned int value) = 0;                              // 1 when set
};

// The control in use; null (the default) is the audio backend's master volume, with the
// range 0..65535. Tests install their own.
void SetMasterVolumeDevice(CMasterVolume* device);

// Finds the speaker volume control; its range and id go out (each may be null). Answers a
// handle, 0 when there is no control (no sound device).
int OpenMasterVolumeControl(unsigned int* minimum = nullptr, unsigned int* maximum = nullptr,
                            unsigned int* controlId = nullptr);
// minimum + the range times the fraction, to the nearest integer (ties to even). 1 when set.
int SetMasterVolume(float fraction);
// (value - minimum) / range. 1 when read; 0, and the fraction untouched, when there is no
// control or its range is empty.
int GetMasterVolume(float* fraction);
