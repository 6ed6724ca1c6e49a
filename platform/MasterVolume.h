#pragma once

// The speaker's master volume as a fraction 0..1. Each answers 1 on success; with no
// mixer device they answer 0 and the game leaves the volume as it is.
int OpenMasterVolumeControl();
int GetMasterVolume(float* fraction);
int SetMasterVolume(float fraction);
