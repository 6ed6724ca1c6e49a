/*
 * Fills a CTextFile with two separately allocated, zero-terminated copies of the same bytes, and
 * releases both.
 */
#include <cstring>
#include "engine/EngineTypes.h"
#include "engine/Memory.h"

void CTextFile::Free() {
    // If both pointers name one block, forgetting one keeps it from being freed twice.
    if (text == buffer) text = nullptr;
    if (buffer) { FastFree(buffer); buffer = nullptr; }
    if (text) { FastFree(text); text = nullptr; }
    size = 0;
}

int CTextFile::Assign(const char* value, int length) {
    Free();
    if (!value) return 0;
    const size_t n = length < 0 ? std::strlen(value) : static_cast<size_t>(length);
    // With its terminator, the longest text accepted takes 0x7FFFFFFF bytes, so size still fits an
    // int.
    if (n > 0x7FFFFFFEu) return 0;
    char* raw = static_cast<char*>(FastAlloc(n + 1));
    char* copy = static_cast<char*>(FastAlloc(n + 1));
    if (!raw || !copy) {
        FastFree(raw);
        FastFree(copy);
        return 0;
    }
    std::memcpy(raw, value, n);
    raw[n] = 0;
    std::memcpy(copy, value, n);
    copy[n] = 0;
    buffer = raw;
    text = copy;
    size = static_cast<int>(n);
    return 1;
}
