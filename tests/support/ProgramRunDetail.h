#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

// Shared by the two ways of running the program.
namespace programrun {
// The input script lives in a temporary folder of its own ("kmtest-<pid>-XXXXXX"), so a run
// that is killed before it removes the script leaves nothing that the next test folder
// made does not clear away.
class CScriptFile {
public:
    explicit CScriptFile(const std::string& script) {
        std::string pattern = "/tmp/kmtest-" + std::to_string(::getpid()) + "-XXXXXX";
        if (::mkdtemp(pattern.data())) folder = pattern;
        path = folder.empty() ? std::string() : folder + "/input-script.txt";
        if (!path.empty()) std::ofstream(path) << script;
    }
    ~CScriptFile() {
        if (folder.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    CScriptFile(const CScriptFile&) = delete;
    CScriptFile& operator=(const CScriptFile&) = delete;
    const std::string& Path() const { return path; }
private:
    std::string folder, path;
};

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

