#pragma once

// Number helpers that every layer uses: the game's rounding and the volume scale.

int FloatToInt(float x);        // nearest, ties to even; NaN and out-of-range answer INT_MIN
int FloatFloorToInt(float x);   // FloatToInt(x - 0.4999)
// Playback attenuation (hundredths of a dB, 0 full, -10000 silent) of an interface volume in
// percent; values outside 0..100 are taken as the nearest end.
int VolumeToAttenuation(int interfaceVolumePercent);
