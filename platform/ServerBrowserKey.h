#pragma once
#include <string>

// Records the executable's path for server browsers: "km2003=<path>" in the key file
// "server-browsers" of the user's config folder ($XDG_CONFIG_HOME/kestrelmark, else
// ~/.config/kestrelmark). Answers 0, or the error number of the failed step.
int RegisterServerBrowserKey(const char* path);
std::string GetServerBrowserKeyFile();
