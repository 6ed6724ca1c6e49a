/*
 * Wraps malloc, calloc and free, raising a zero size to one byte.
 */
#include "engine/Memory.h"
#include <cstdlib>

void* FastAlloc(std::size_t size) { return std::malloc(size ? size : 1); }

void* FastClearAlloc(std::size_t size) { return std::calloc(1, size ? size : 1); }

void FastFree(void* block) { std::free(block); }
