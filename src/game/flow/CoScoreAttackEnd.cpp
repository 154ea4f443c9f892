/*
 * Drives the score-attack closing panel as a timed sequence: start binds the two buttons and
 * registers the component to think, and each think either waits out m_delay or advances the first
 * unfinished stage (wave label, ships, guns, damage, final score). countUp moves one counter per
 * frame and fills its labels. finishStage plays the whack and restarts the pause, so two stages
 * never run at once. The counters m_ships, m_guns and m_damage also serve as the stage progress.
 */
#include "flow/CoScoreAttackEnd.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "flow/LeaderboardTable.h"
#include "platform/Sound.h"
#include "render/CoTextRender.h"
#include "ui/CoUiButton.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kShips = 20, kShipsScore = 2000;
constexpr int kGuns = 48, kGunsScore = 480;
constexpr int kDamage = 1234567, kDamageScore = 8641;
constexpr int kFinalScore = 11121;

// Finds the label among all descendants; a missing child is reported and gives null, so the
// callers just skip it.
CoTextRender* label(GameObject* root, const char* name)
{
    GameObject* go = root->findDescendant(name);
    if (!go) {
        reportError(formatString("Requested missing child %s", name));
        return nullptr;
    }
    return go->getComponentOrWarn<CoTextRender>();
}

void setLabel(GameObject* root, const char* name, const std::string& text)
{
    if (CoTextRender* render = label(root, name))
        render->setText(text);
}

bool labelEmpty(GameObject* root, const char* name)
{
    CoTextRender* render = label(root, name);
    return !render || render->m_text.empty();
}

} // namespace

std::string formatScore(int value)
{
    return formatThousands(value);
}

HV_DEFINE_COMPONENT(CoScoreAttackEnd)
{
    addStartPhase(2);
}

void CoScoreAttackEnd::start(int)
{
    // A table of names and member pointers binds both buttons in one loop; a missing button is
    // reported and the other is still bound.
    const struct {
        const char* name;
        void (CoScoreAttackEnd::*action)();
    } buttons[] = {{"buttonLevelSelect", &CoScoreAttackEnd::onLevelSelect},
                   {"buttonLeaderboard", &CoScoreAttackEnd::onLeaderboard}};
    for (const auto& b : buttons) {
        GameObject* go = m_owner->findDescendant(b.name);
        if (!go) {
            reportError(formatString("Requested missing child %s", b.name));
            continue;
        }
        if (CoUiButton* button = go->getComponentOrWarn<CoUiButton>()) {
            auto action = b.action;
            button->m_pressEvent->connect(m_owner, [this, action] { (this->*action)(); });
        }
    }
    registerThinker(2.0f);
}

bool CoScoreAttackEnd::countUp(int& shown, int final, float dt, const char* labelName, const char* text,
                               const char* countLabel, const char* scoreLabel, int score)
{
    // Larger figures count in larger steps: N / N^0.1 a second, at least one a frame.
    const double n = final;
    // Worked: 20 ships at 1/60 s give 20 / 1.35 ≈ 14.8 a second, 0.25 a frame, and int(0.25 + 1) =
    // 1; 1234567 damage gives about 303,600 a second, about 5,060 a frame, and a step of 5,061.
    const int step = int(n / std::pow(n, 0.1) * double(dt) + 1.0);
    // Clamped to final so the last step never overshoots; the score label is written only once the
    // count has arrived.
    shown = std::min(final, shown + std::max(step, 1));
    setLabel(m_owner, labelName, text);
    setLabel(m_owner, countLabel, formatScore(shown));
    if (shown < final)
        return false;
    setLabel(m_owner, scoreLabel, formatScore(score));
    return true;
}

void CoScoreAttackEnd::think(float dt)
{
    // Each finished stage sets this pause, and the next stage begins only once it has run down;
    // any time left below zero is dropped.
    if (m_delay > 0) {
        m_delay -= dt;
        return;
    }
    // The wave stage counts as done once its label has text, which keeps it from running again.
    if (labelEmpty(m_owner, "labelWave")) {
        setLabel(m_owner, "labelWave", "Wave 16");
        finishStage();
    } else if (m_ships < kShips) {
        if (countUp(m_ships, kShips, dt, "labelShips", "ships", "labelShipsCount", "labelShipsScore", kShipsScore))
            finishStage();
    } else if (m_guns < kGuns) {
        if (countUp(m_guns, kGuns, dt, "labelGuns", "guns", "labelGunsCount", "labelGunsScore", kGunsScore))
            finishStage();
    } else if (m_damage < kDamage) {
        if (countUp(m_damage, kDamage, dt, "labelDamage", "damage", "labelDamageCount", "labelDamageScore",
                    kDamageScore))
            finishStage();
    } else if (labelEmpty(m_owner, "labelFinalScore")) {
        setLabel(m_owner, "labelFinalScore", formatScore(kFinalScore));
        finishStage();
    }
}

void CoScoreAttackEnd::finishStage()
{
    playSfx("menuWhack");
    m_delay = kStageDelay;
}

void CoScoreAttackEnd::onLevelSelect()
{
    m_owner->kill();
}

void CoScoreAttackEnd::onLeaderboard()
{
    // Without an environment there is no template to look up, and the same error is reported.
    GoTempl* templ = env() ? env()->findTempl(kLeaderboardTempl) : nullptr;
    if (!templ) {
        reportError(formatString("Missing template %s", kLeaderboardTempl));
        return;
    }
    StrongPtr<GameObject> board = templ->instantiateChild(m_owner, false);
    if (!board)
        return;
    // Made after the panel placed its children: it takes its place over the panel as they did.
    CoPlacement* own = m_owner->getPlacement();
    // Places the board as the panel's own children were placed: the panel's transform times the
    // board's child offset, in the panel's space. init runs only afterwards.
    if (CoPlacement* placement = board->getPlacement(); own && placement) {
        placement->setTransform(own->m_transform * placement->m_childOffset);
        placement->m_spaceName = own->m_spaceName;
    }
    board->init();
}
