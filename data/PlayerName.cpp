/*
 * Replaces unwanted bytes of a name in place with spaces and zeroes the tail.
 */
#include "data/PlayerName.h"
#include <cstring>

void SanitizeName(char name[PLAYER_NAME_SIZE]) {
    static const char forbidden[] = "\\/:*?\"<>|";
    name[PLAYER_NAME_SIZE - 1] = 0;
    int i = 0;
    for (; i < PLAYER_NAME_SIZE && name[i]; ++i) {
        // Bytes from 0x80 up become negative and so fall below 33.
        const signed char c = static_cast<signed char>(name[i]);
        if (c < 33 || std::strchr(forbidden, c)) name[i] = ' ';
    }
    for (; i < PLAYER_NAME_SIZE; ++i) name[i] = 0;
}
