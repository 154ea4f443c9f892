/*
 * The leaderboard screen. It copies the leaderboard table into its own row list, either every row
 * or, with the "filterLeaderboard" setting on, only the flagged rows and the player's. It lays out
 * one page of row objects between two marker objects and wires five buttons to closing, paging,
 * jumping to the player's row and toggling the filter. start connects the buttons, fills the list,
 * then calls showMe. Every later change goes through showPage, which kills the shown rows before
 * building new ones, so m_playerRowGo names a row only while its page is on show.
 */
#include "flow/CoLeaderboard.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "platform/Config.h"
#include "render/CoTextRender.h"
#include "ui/CoUiButton.h"

#include <algorithm>

namespace {

constexpr const char* kFilterKey = "filterLeaderboard";

// Off when there is no config.
bool filterOn()
{
    return g_config && g_config->getBool(kFilterKey, false);
}

// A missing child is reported, but a null root gives null without a report, so a failed lookup
// further up is reported only once.
GameObject* named(GameObject* root, const char* name)
{
    GameObject* found = root ? root->findDescendant(name) : nullptr;
    if (root && !found)
        reportError(formatString("Requested missing child %s", name));
    return found;
}

CoTextRender* textOf(GameObject* root, const char* name)
{
    GameObject* go = named(root, name);
    return go ? go->getComponentOrWarn<CoTextRender>() : nullptr;
}

void setText(GameObject* root, const char* name, const std::string& text)
{
    if (CoTextRender* render = textOf(root, name))
        render->setText(text);
}

} // namespace

HV_DEFINE_COMPONENT(CoLeaderboard)
{
    addStartPhase(2);
    addProperty("maxRows", &CoLeaderboard::setMaxRows);
}

void CoLeaderboard::setMaxRows(const int& rows)
{
    // The page arithmetic divides by it.
    if (rows < 1) {
        reportError(formatString("leaderboard maxRows %d is below 1; 1 is used", rows));
        m_maxRows = 1;
        return;
    }
    m_maxRows = rows;
}

void CoLeaderboard::start(int)
{
    // The two scroll buttons have no action of their own. The handler tells them apart by name: up
    // moves one page back, down one page forward.
    const struct {
        const char* name;
        void (CoLeaderboard::*action)();
    } buttons[] = {{"buttonClose", &CoLeaderboard::close},
                   {"buttonScrollUp", nullptr},
                   {"buttonScrollDown", nullptr},
                   {"buttonShowMe", &CoLeaderboard::showMe},
                   {"buttonFilter", &CoLeaderboard::toggleFilter}};
    for (const auto& b : buttons) {
        GameObject* go = named(m_owner, b.name);
        CoUiButton* button = go ? go->getComponentOrWarn<CoUiButton>() : nullptr;
        if (!button)
            continue;
        const std::string which = b.name;
        auto action = b.action;
        // The name and action are captured by value because the table only lives during start.
        button->m_pressEvent->connect(m_owner, [this, which, action] {
            if (action)
                (this->*action)();
            else
                scroll(which == "buttonScrollUp" ? -1 : 1);
        });
    }

    const bool filter = filterOn();
    setText(named(m_owner, "buttonFilter"), "label", filter ? "$(leaderboardFilter)" : "$(leaderboardNoFilter)");
    rebuildRows(filter);
    showMe();
}

void CoLeaderboard::rebuildRows(bool filter)
{
    m_rows.clear();
    for (const LeaderboardRow& row : leaderboardTable)
        if (!filter || row.flagged || row.name == kLeaderboardPlayer)
            m_rows.push_back(row);
}

int CoLeaderboard::pageCount() const
{
    // A list that fills its last page exactly has no empty page after it.
    const int count = int(m_rows.size());
    // For example, 20 rows at 10 per page gives 19 / 10 + 1 = 2 pages, and 21 rows gives 3. An
    // empty list still counts as one page.
    return count > 0 ? (count - 1) / m_maxRows + 1 : 1;
}

void CoLeaderboard::showPage(int page)
{
    // Rows already destroyed elsewhere are skipped.
    for (const StrongPtr<GameObject>& go : m_rowGos)
        if (go && !go->isDestroyed())
            go->kill();
    m_rowGos.clear();
    m_playerRowGo = nullptr;

    const int count = int(m_rows.size());
    const int last = pageCount() - 1;
    // Out-of-range pages are clamped, so scrolling past either end shows the first or last page
    // again.
    m_page = std::clamp(page, 0, last);
    setText(m_owner, "labelPage", formatString("%d/%d", m_page + 1, last + 1));

    GameObject* firstMarker = named(m_owner, "attachFirstRow");
    GameObject* lastMarker = named(m_owner, "attachLastRow");
    const Vec2 first = firstMarker ? goPosition(firstMarker) : Vec2(0, 0);
    const Vec2 lastPos = lastMarker ? goPosition(lastMarker) : first;
    // Ten rows with markers at y 0 and -300 give dy -30, putting row k at -30k. The tenth row sits
    // at -270, one step above the last marker. Without a last marker, every row lands on the first
    // marker.
    const float dy = (lastPos.m[1] - first.m[1]) / float(m_maxRows);
    const bool filter = filterOn();

    GoTempl* templ = env() ? env()->findTempl(kRowTempl) : nullptr;
    if (!templ) {
        reportError(formatString("Missing template %s", kRowTempl));
    } else {
        // Page 1 at 10 rows covers indices 10 to 19, stopping early at the list's end. The rank
        // shown is index + 1.
        for (int i = m_page * m_maxRows; i < count && i < (m_page + 1) * m_maxRows; ++i) {
            const int k = i - m_page * m_maxRows;
            const LeaderboardRow& row = m_rows[size_t(i)];
            StrongPtr<GameObject> go = templ->instantiateChild(m_owner, false);
            if (!go)
                continue;
            setText(go.get(), "labelRank", formatString("%d", i + 1));
            setText(go.get(), "labelPlayer", row.name);
            setText(go.get(), "labelWave", formatString("Wave %d", row.wave));
            setText(go.get(), "labelScore", formatThousands(row.score));
            if (CoPlacement* placement = componentOf<CoPlacement>(go.get())) {
                placement->setTransform(makeTranslation(Vec2(first.m[0], first.m[1] + float(k) * dy)));
                // Made after the list placed its children: the row joins the list's space itself.
                if (CoPlacement* own = m_owner->getPlacement())
                    placement->m_spaceName = own->m_spaceName;
            }
            go->init();
            m_rowGos.push_back(go);
            CoTextRender* name = nullptr;
            // With the filter on, flagged rows keep their default colour. The player's row takes
            // m_playerColor even when it is flagged.
            if ((row.flagged && !filter) || row.name == kLeaderboardPlayer)
                name = textOf(go.get(), "labelPlayer");
            if (name && row.flagged && !filter)
                name->m_color = m_flaggedColor;
            if (row.name == kLeaderboardPlayer) {
                if (name)
                    name->m_color = m_playerColor;
                m_playerRowGo = go;
            }
        }
    }

    // The label tells what pressing the button will do: with the player's row on show, it leads
    // back to the first page.
    setText(named(m_owner, "buttonShowMe"), "label", m_playerRowGo ? "$(leaderboardShowLead)" : "$(leaderboardShowMe)");
}

void CoLeaderboard::scroll(int delta)
{
    showPage(m_page + delta);
}

void CoLeaderboard::showMe()
{
    if (m_playerRowGo) {
        showPage(0);
        return;
    }
    const auto it = std::find_if(m_rows.begin(), m_rows.end(),
                                 [](const LeaderboardRow& row) { return row.name == kLeaderboardPlayer; });
    // With no player row, the last row's page is shown. std::max keeps an empty list, index -1, on
    // page 0.
    const int index = it != m_rows.end() ? int(it - m_rows.begin()) : int(m_rows.size()) - 1;
    showPage(std::max(index, 0) / m_maxRows);
}

void CoLeaderboard::toggleFilter()
{
    const bool old = filterOn();
    if (g_config)
        g_config->setBool(kFilterKey, !old);
    // The label and the list follow the toggled value even when there is no config to store it.
    setText(named(m_owner, "buttonFilter"), "label", old ? "$(leaderboardNoFilter)" : "$(leaderboardFilter)");
    rebuildRows(!old);
    // The rows on show belong to the old list: the player's page is looked up in the new one.
    m_playerRowGo = nullptr;
    showMe();
}

void CoLeaderboard::close()
{
    // Closing kills the object this component sits on.
    m_owner->kill();
}
