#pragma once

// Files, sound and text through the engine's handles.

// 1 when the game path can be opened for reading (user folder, game folder or a pack).
int FileExists(const char* path);
// Places a sound file as a model at pos and sets its volume; answers the model handle (negative on failure).
int Play3DSound(const char* file, const float pos[3], float volume);
// The text with a black one-pixel shadow on all sides, then in its colour. Drawn literally.
void DrawShadowText(float x, float y, int font, int red, int green, int blue, const char* text);
