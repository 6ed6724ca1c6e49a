#pragma once

// The mouse cursor's display count: the cursor shows while it is 0 or more. Answers the
// new count, as the original call does.
int ShowCursor(int show);
// Lowers the count until it is negative / raises it until it is not negative.
void HideCursorFully();
void ShowCursorFully();
int GetCursorDisplayCount();
// The window's own cursor follows the count while a window backend has set this (with
// true to show it); headless there is only the count.
void SetCursorDevice(void (*show)(bool visible));
