#pragma once

// Small helpers shared by the whole game. A vector is float[3] (x, y up, z), a matrix float[9]
// stored row after row. Every intermediate is a float, rounded after each product and each
// addition in the order written: animals, hunter and items depend on the exact results.
// Angles are degrees unless stated.

// Matrices and vectors.
void MatrixIdentity(float m[9]);
void VectorClear(float v[3]);
float* VectorCopy(float destination[3], const float source[3]);   // answers destination
void MatrixCopy(float destination[9], const float source[9]);
void VectorMulMatrix(float v[3], const float m[9]);                 // v := v × M (row vector)
float VectorDot(const float a[3], const float b[3]);
void VectorAdd(float a[3], const float b[3]);                       // a += b
void VectorScale(float v[3], float s);
void VectorNormalize(float v[3]);                                   // a zero vector stays zero
float VectorDistanceSq(const float a[3], const float b[3]);
void DegreesToUVN(float pitch, float heading, float roll, float out[9]);   // RadianusToUVN in degrees
void CopyFloat4(const void* object, float out[4]);                 // the object's first four floats

// Horizontal plane (x and z only).
float Distance2D(const float a[3], const float b[3]);
float DistanceSq2D(const float a[3], const float b[3]);
// Unit direction from -> to in the plane (y = 0); answers the distance. Zero when the points meet.
float Direction2D(const float from[3], const float to[3], float out[3]);

// Numbers.
int FloatToInt(float x);        // nearest, ties to even; NaN and out-of-range answer INT_MIN
int FloatFloorToInt(float x);   // FloatToInt(x - 0.4999)
// Moves value towards target by factor of the gap, never past the target.
float Approach(float value, float target, float factor);
// Smallest of |a - b|, |a + 360 - b|, |a - 360 - b|; with rewrap, a is moved by a turn so that it
// ends within 180 degrees of b. Ties: d0 over d1, d2 over both.
float AngleDiff(float* a, float b, int rewrap);
float AngleDiff(float a, float b);
float SlopeAngleDeg(float a, float b, float scale);   // atan((b - a) × scale) in degrees

// Player names (31-byte buffers): at most 30 characters, no control or high bytes, none of
// \ / : * ? " < > |, the rest of the buffer cleared. Safe as a file name afterwards.
constexpr int PLAYER_NAME_SIZE = 31;
void SanitizeName(char name[PLAYER_NAME_SIZE]);

// Files: 1 when the game path can be opened for reading (user folder, game folder or a pack).
int FileExists(const char* path);

// Sound and text through the engine globals.
// Places a sound file as a model at pos and sets its volume; answers the model handle (negative on failure).
int Play3DSound(const char* file, const float pos[3], float volume);
// The text with a black one-pixel shadow on all sides, then in its colour. Drawn literally.
void DrawShadowText(float x, float y, int font, int red, int green, int blue, const char* text);
// Playback attenuation (hundredths of a dB, 0 full, -10000 silent) of an interface volume in
// percent; values outside 0..100 are taken as the nearest end.
int VolumeToAttenuation(int interfaceVolumePercent);
