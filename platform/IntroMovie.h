#pragma once

// Plays an intro movie full screen. 1: go on with the next movie (it ended, or it could
// not be played); 0: skipped (Enter, Esc, Space) or no movie player. There is no video
// decoder on Linux, so every movie is reported as one that could not be played.
int PlayIntroMovie(const char* path);
