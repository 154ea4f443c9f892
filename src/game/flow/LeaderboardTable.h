#pragma once
#include <string>
#include <vector>

// One line of the built-in score list.
struct LeaderboardRow {
    std::string name;
    int wave = 0;
    int score = 0;
    // Passes the filter, and is coloured while the list is unfiltered.
    bool flagged = false;
};

// The built-in score list, best first (ties keep their order): the position is the rank. Filled
// during static initialisation and never changed.
extern const std::vector<LeaderboardRow> leaderboardTable;

// The player's own handle in the list.
inline constexpr const char* kLeaderboardPlayer = "amber_heron";

// Decimal digits with "," between groups of three counted from the right: 2169375 gives
// "2,169,375", 999 stays "999", 0 gives "0". A negative value keeps its sign in front.
std::string formatThousands(int value);
