#pragma once
#include <string>
#include <vector>

// Readies the user folder at start-up: makes the folders the game writes into ("Scrshots",
// "Profiles") and removes the temporary files an interrupted save left ("<file>.tmp-XXXXXX",
// older than a minute, so that a save of another running game is never touched). Answers
// one line for the log per problem or clean-up, with the system's reason where there is one.
struct tagUserFolderReport {
    std::vector<std::string> warnings;
    std::vector<std::string> notes;
};
tagUserFolderReport PrepareUserFolder();

// True for a name the atomic save gives its temporary file: "<name>.tmp-" and six letters or digits.
bool IsInterruptedSaveName(const std::string& fileName);
