#pragma once
#include <cstddef>
#include <string>
#include <vector>

class CBackend;

// The window, sound and picture-decoding side of the engine lives in a shared library of its
// own, opened only when something needs it (a window, a picture that is not plain TGA). A
// headless run or a dedicated server never maps the SDL, SDL_image, SDL_mixer or GL libraries.
struct tagBackendModule {
    int version;
    // A display is there and SDL's video starts on a driver that shows something.
    int (*isDisplayAvailable)(std::string* why);
    CBackend* (*createBackend)();
    // type: "TGA", "PCX", "PNG", "JPG" or "BMP". RGBA rows from the top; false with a reason.
    bool (*decodePicture)(const unsigned char* data, size_t size, const char* type, int* width, int* height,
                          std::vector<unsigned char>& rgba, std::string& error);
};

constexpr int BACKEND_MODULE_VERSION = 1;
// The file the module is built as; looked for beside the program first, then on the library path.
constexpr const char* BACKEND_MODULE_FILE = "libkmsdl.so";
// The function of the module that hands out its table.
constexpr const char* BACKEND_MODULE_ENTRY = "KmBackendModule";

// Opens the module on the first call; later calls answer the same. Null when it cannot be
// opened, with problem holding the one line a player is shown.
const tagBackendModule* LoadBackendModule(std::string* problem = nullptr);

// Which module file the next load tries first (tests point it at a missing one); empty for
// the one beside the program. Only before the first load.
void SetBackendModulePath(const std::string& path);
