#pragma once
#include "core/ComponentDecl.h"
#include "flow/LeaderboardTable.h"

#include <vector>

// A paged view of the built-in score list with rank, name, wave and score. The configuration
// switch "filterLeaderboard" narrows it to the flagged rows and the player's own; the view opens
// on the player's page, and its buttons page up and down, jump between the player's page and the
// first one, toggle the filter and close it.
class CoLeaderboard : public Component {
    HV_COMPONENT(CoLeaderboard)
public:
    static constexpr const char* kRowTempl = "/swf/ui/scoreAttack/leaderboard/leaderboardRow";

    void start(int phase) override;

    // Kills the leaderboard's own object, and with it the rows.
    void close();
    void scroll(int delta);
    // From the player's page to the first one; from anywhere else to the player's page.
    void showMe();
    void toggleFilter();
    // The rows of the page (limited to the pages there are), placed between the two markers.
    void showPage(int page);
    void rebuildRows(bool filter);

    int pageCount() const;
    void setMaxRows(const int& rows);

    int m_maxRows = 10;
    Vec4 m_playerColor{1, 0.8f, 0, 1};
    Vec4 m_flaggedColor{1, 0.8f, 0, 1};
    std::vector<LeaderboardRow> m_rows;
    std::vector<StrongPtr<GameObject>> m_rowGos;
    // The player's row object while it is on the page shown.
    StrongPtr<GameObject> m_playerRowGo;
    int m_page = 0;
};
using CoTemplCoLeaderboard = CoTemplOf<CoLeaderboard>;
