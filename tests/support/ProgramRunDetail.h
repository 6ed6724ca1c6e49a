#pragma once
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

// Shared by the two ways of running the program.
namespace programrun {
inline std::string WriteScript(const std::string& userFolder, const std::string& script) {
    const std::string path = userFolder + "/../" + std::to_string(::getpid()) + "-input-script.txt";
    std::ofstream(path) << script;
    return path;
}

// Environment variables for one run, restored afterwards.
class CScopedEnv {
public:
    void Set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved.push_back({name, old ? old : "", old != nullptr});
        ::setenv(name, value.c_str(), 1);
    }
    ~CScopedEnv() {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->had) ::setenv(it->name.c_str(), it->value.c_str(), 1);
            else ::unsetenv(it->name.c_str());
        }
    }
private:
    struct Saved { std::string name, value; bool had; };
    std::vector<Saved> saved;
};
}

