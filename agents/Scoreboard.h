#pragma once
#include <string>
#include <vector>
#include "net/ScoreRecord.h"

// One scoreboard row: the record and the key it is known under (the engine client id,
// 9999999 for the listen server's own player).
struct CScoreboardRow {
    int key = -1;
    CScoreRecord record;
};

// The rows in the game type's order (1 names Z to A, 2 best trophy, 3 score; a voided hunt
// last), by the exchange passes the scoreboard uses.
void SortScoreboardRows(int gameType, std::vector<CScoreboardRow>& rows);
// The column labels of a game type (1..3); empty for any other.
std::vector<std::string> ScoreboardColumns(int gameType);
// The cells after the name of one row, as drawn: "Trophies", "Score", "Best Score", "Ping"
// and "Status" as the game type has them.
std::vector<std::string> ScoreboardCells(int gameType, const CScoreRecord& record);
// The record's name as plain text: at most 30 characters, whatever the 31st byte holds.
std::string ScoreboardName(const CScoreRecord& record);
