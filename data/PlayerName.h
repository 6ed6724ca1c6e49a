#pragma once

// Player names (31-byte buffers): at most 30 characters, no control or high bytes, none of
// \ / : * ? " < > |, the rest of the buffer cleared. Safe as a file name afterwards.
constexpr int PLAYER_NAME_SIZE = 31;
void SanitizeName(char name[PLAYER_NAME_SIZE]);
