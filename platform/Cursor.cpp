/*
 * Counts show and hide calls and tells the installed device after each one whether the count is
 * non-negative; the two loops step through ShowCursor too.
 */
#include "platform/Cursor.h"

namespace {
int displayCount = 0;
void (*device)(bool) = nullptr;

void Apply() {
    if (device) device(displayCount >= 0);
}
}

int ShowCursor(int show) {
    displayCount += show ? 1 : -1;
    Apply();
    return displayCount;
}

void HideCursorFully() {
    while (displayCount >= 0) ShowCursor(0);
}

void ShowCursorFully() {
    while (displayCount < 0) ShowCursor(1);
}

int GetCursorDisplayCount() { return displayCount; }

void SetCursorDevice(void (*show)(bool)) { device = show; }
