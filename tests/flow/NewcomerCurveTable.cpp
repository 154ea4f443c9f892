// A tuning aid, not a test: plays the sample of newcomers' ships on the shipped levels and prints
// a line per ship, the table of the levels, and the table of the ships' tips in the first seconds
// (what held each ship and what it had lost). HV_SHIPS sets the ships per level (40 by default),
// HV_FIRST the first ship of the sample to play (0 by default, to replay one ship), HV_LEVELS the
// level indexes (separated by commas; every level by default), HV_TREE another tree to take
// "objects" and "assets" from (a variant of the data), HV_STATES the seconds between lines that
// give both ships' states through each battle. An undecided battle always says what it ended in.
#include "NewcomerShips.h"

#include <cstdlib>
#include <sstream>

namespace {

class NewcomerCurveTable : public NewcomerShips {
protected:
    // HV_TREE names another tree to take "objects" and "assets" from (a variant of the data).
    static void SetUpTestSuite() { startShippedGameOverTreeOfEnv(); }
};

TEST_F(NewcomerCurveTable, Play)
{
    const char* shipsText = std::getenv("HV_SHIPS");
    const int ships = shipsText ? std::atoi(shipsText) : 40;
    const char* firstText = std::getenv("HV_FIRST");
    const int first = firstText ? std::atoi(firstText) : 0;
    std::vector<int> levels;
    if (const char* list = std::getenv("HV_LEVELS")) {
        std::stringstream all(list);
        std::string item;
        while (std::getline(all, item, ','))
            levels.push_back(std::atoi(item.c_str()));
    } else {
        for (int i = 0; i < levelCount(); ++i)
            levels.push_back(i);
    }
    std::vector<Tally> table;
    for (int level : levels)
        table.push_back(playLevel(level, ships, first));
    printHeader();
    for (const Tally& t : table)
        printRow(t);
    std::printf("\n");
    printTipsHeader();
    for (const Tally& t : table)
        printTips(t);
}

} // namespace
