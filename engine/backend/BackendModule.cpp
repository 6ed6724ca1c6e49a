/*
 * Opens the shared library with the window, sound and picture code and hands out its function
 * table. LoadBackendModule searches once and keeps either the table or the problem text, so later
 * calls repeat that outcome until SetBackendModulePath clears it. One mutex guards the path, the
 * result and the text together.
 */
#include "engine/backend/BackendModule.h"
#include <dlfcn.h>
#include <unistd.h>
#include <mutex>

namespace {
std::mutex g_moduleMutex;
std::string g_modulePath;
const tagBackendModule* g_module = nullptr;
std::string g_problem;
bool g_tried = false;

// Swaps the program's own file name for the module's: "/opt/game/run" gives
// "/opt/game/libkmsdl.so". Empty when the program's path cannot be read.
std::string BesideProgram() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) return "";
    // readlink writes no terminator, so the length has to come from its result.
    std::string exe(path, static_cast<size_t>(n));
    const size_t slash = exe.find_last_of('/');
    return slash == std::string::npos ? "" : exe.substr(0, slash + 1) + BACKEND_MODULE_FILE;
}

// Runs with g_moduleMutex held by LoadBackendModule, since it reads g_modulePath.
const tagBackendModule* Open(std::string& problem) {
    std::string tried = g_modulePath.empty() ? BesideProgram() : g_modulePath;
    void* handle = nullptr;
    std::string why;
    // RTLD_NOW: a module that does not fit this program fails here, not at its first call.
    if (!tried.empty() && ::access(tried.c_str(), F_OK) == 0) {
        handle = ::dlopen(tried.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) why = ::dlerror();
    } else if (g_modulePath.empty()) {
        // An installed game may keep the module on the library path instead.
        handle = ::dlopen(BACKEND_MODULE_FILE, RTLD_NOW | RTLD_LOCAL);
        if (!handle) why = "not found beside the program nor on the library path";
    } else {
        // A path that was set explicitly gets no library path search, so a missing file there
        // stays a failure.
        why = "no such file";
    }
    const std::string name = tried.empty() ? BACKEND_MODULE_FILE : tried;
    if (!handle) {
        problem = "The window and sound module \"" + name + "\" cannot be loaded (" + why +
                  "): reinstall the game, or run it headless with KESTRELMARK_VIDEO=null.";
        return nullptr;
    }
    using Entry = const tagBackendModule* (*)();
    auto entry = reinterpret_cast<Entry>(::dlsym(handle, BACKEND_MODULE_ENTRY));
    const tagBackendModule* module = entry ? entry() : nullptr;
    // The version is checked before the table's function pointers are used; a missing entry
    // function counts as a mismatch too.
    if (!module || module->version != BACKEND_MODULE_VERSION) {
        problem = "The window and sound module \"" + name + "\" belongs to another build of the game: reinstall it.";
        ::dlclose(handle);
        return nullptr;
    }
    return module;   // kept open for the life of the program
}
}  // namespace

const tagBackendModule* LoadBackendModule(std::string* problem) {
    std::lock_guard<std::mutex> lock(g_moduleMutex);
    if (!g_tried) {
        // Set whatever Open returns, so a failure is remembered and not searched for again.
        g_tried = true;
        g_module = Open(g_problem);
    }
    if (!g_module && problem) *problem = g_problem;
    return g_module;
}

void SetBackendModulePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_moduleMutex);
    g_modulePath = path;
    g_tried = false;
    g_module = nullptr;
    g_problem.clear();
}
