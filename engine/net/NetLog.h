#pragma once

// Transport log lines go to the game's log once there is one, else nowhere.
void NetLogDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void NetLogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void NetLogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
