/*
 * Frees both blocks and nulls them, so repeating it frees nothing twice.
 */
#include "engine/EngineTypes.h"
#include "engine/Memory.h"

void CTextFile::Free() {
    if (buffer) { FastFree(buffer); buffer = nullptr; }
    if (text) { FastFree(text); text = nullptr; }
    size = 0;
}
