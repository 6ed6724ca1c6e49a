#pragma once
#include <string>
#include <vector>

// Runs the program headless. The user folder is the test's (set by CTempUserFolder);
// the server-browser key goes to a config folder inside it; input comes from the given
// script text (null backend).
struct tagProgramRun {
    int exitCode = -1;
    std::string log;   // the user folder's kestrelmark.log after the run
};

// In this process, through WinMain (test programs that link the start-up: tests/app).
tagProgramRun RunStartUpInProcess(const std::string& userFolder, const std::string& commandLine,
                                  const std::string& script);

// The built executable as a child process, for roads that end the process itself.
// gameFolder empty: the bundled data.
tagProgramRun RunProgramBinary(const std::string& userFolder, const std::vector<std::string>& arguments,
                               const std::string& script, const std::string& gameFolder = "");

std::string ReadTextFile(const std::string& path);
