#pragma once
#include <functional>

// Opens a web address in the user's browser: "xdg-open" started with the address as its one
// argument, never through a shell. 1 once the opener has started; 0 when it could not be
// started (or the address is empty). The child is not waited for.
int OpenUrl(const char* address);

// Tests put an opener of their own in place of xdg-open; an empty function restores it.
void SetUrlOpener(std::function<int(const char*)> opener);
