#pragma once

// The state every holder sends: x, y, z and heading as little-endian f32, then u8 occupied.
inline constexpr unsigned HOLDER_STATE_SIZE = 17;

// A FastAlloc block with the state, its size in *size; null, size untouched, when out of memory.
void* MakeHolderState(const float position[3], float heading, int occupied, unsigned* size);
// Reads a received state into p, heading and occupied, and frees the block. 1 when it is well
// formed: 17 bytes, a place in the playing area, a finite heading and occupied 0 or 1.
int TakeHolderState(void* block, unsigned size, float p[3], float* heading, int* occupied);
