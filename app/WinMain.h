#pragma once

// The program's start-up, main loop and shutdown. commandLine is the one string of all
// options. Answers the exit code: 1 when start-up fails, else the engine's shutdown code
// (1 as well when the game ended on an error it could not go on from).
int WinMain(void* instance, void* previousInstance, const char* commandLine, int showFlag);

// Joins the program's arguments into the one command-line string; an argument with a
// blank keeps its value in double quotes ("-name:Big Buck" -> -name:"Big Buck").
#include <string>
std::string BuildCommandLine(int argc, const char* const* argv);
