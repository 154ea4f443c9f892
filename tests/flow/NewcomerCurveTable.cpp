// A tuning aid, not a test: plays the sample of newcomers' ships on the shipped levels and prints
// a line per ship, the table of the levels, and the table of the ships' tips in the first seconds
// (what held each ship and what it had lost). HV_SHIPS sets the ships per level (40 by default),
// HV_FIRST the first ship of the sample to play (0 by default, to replay one ship), HV_LEVELS the
// level indexes (separated by commas; every level by default), HV_TREE another tree to take
// "objects" and "assets" from (a variant of the data), HV_STATES the seconds between lines that
// give both ships' states through each battle. An undecided battle always says what it ended in.
// Last come the worlds whose levels were all played, each with its levels' shares in order and
// the levels that are not won clearly less often than the one before (as the curve's order check
// judges them).
#include "NewcomerCurveShares.h"
#include "NewcomerShips.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <utility>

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

    // The worlds in the list's order, each with its levels' shares where they were played.
    auto& list = CoLevelInfo::levels(g_currentEnv.get());
    std::vector<std::pair<int, std::vector<std::optional<newcomercurve::Share>>>> worlds;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string& name = list[i]->m_templ->m_name;
        const int world = CoLevelInfo::levelOrderOf(name).first;
        if (worlds.empty() || worlds.back().first != world)
            worlds.push_back({world, {}});
        std::optional<newcomercurve::Share> share;
        for (size_t j = 0; j < levels.size(); ++j)
            if (size_t(levels[j]) == i)
                share = newcomercurve::Share{name, table[j].level, table[j].wonPlain + table[j].wonFlagged, 2 * table[j].ships};
        worlds.back().second.push_back(share);
    }
    for (const auto& [world, shares] : worlds) {
        if (std::any_of(shares.begin(), shares.end(), [](const auto& s) { return !s; }))
            continue;
        std::vector<newcomercurve::Share> inOrder;
        for (const auto& s : shares)
            inOrder.push_back(*s);
        const std::vector<std::string> faults = newcomercurve::orderFaults(inOrder);
        std::printf("\nWorld %d: %s: %s\n", world, newcomercurve::orderLine(inOrder).c_str(),
                    faults.empty() ? "each level harder than the one before" : "out of order");
        for (const std::string& fault : faults)
            std::printf("  %s\n", fault.c_str());
    }
}

} // namespace
