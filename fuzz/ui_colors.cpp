#include <cstddef>
#include <cstdint>
#include "ui/UIColorTable.h"

// The interface colour file: any bytes must parse or fail cleanly, and a failure must leave
// the table as it was.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tagUIColor table[UICOLOR_COUNT];
    for (int i = 0; i < UICOLOR_COUNT; ++i) table[i] = GetBuiltInUIColor(i);
    if (!ParseUIColors(reinterpret_cast<const char*>(data), size, table)) {
        for (int i = 0; i < UICOLOR_COUNT; ++i) {
            const tagUIColor& b = GetBuiltInUIColor(i);
            if (table[i].r != b.r || table[i].g != b.g || table[i].b != b.b || table[i].a != b.a) __builtin_trap();
        }
    }
    return 0;
}
