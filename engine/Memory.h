#pragma once
#include <cstddef>

// The engine heap. Usable before the engine exists: `new CGame` comes first.
// Blocks the engine hands to the game (text properties, bone maps, file buffers)
// come from here and are freed by the game with FastFree.
void* FastAlloc(std::size_t size);
void* FastClearAlloc(std::size_t size);   // zeroed block
void FastFree(void* block);               // null is ignored
