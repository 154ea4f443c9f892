#include "builder/CoTutorial.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "builder/CoShipBuilder.h"
#include "builder/SateFirstLevelIntro.h"
#include "builder/StateAimLookAtEnemy.h"
#include "builder/StateMaterialIntro.h"
#include "builder/StateTierIntro.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "flow/CoDirector.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoLevelLogic.h"

#include <algorithm>
#include <map>

HV_DEFINE_COMPONENT(CoTutorial)
{
    addProperty("tutorialName", &CoTutorial::m_tutorialName);
}

CoTutorial::~CoTutorial() = default;

namespace {

// Per level key, the steps of its tutorial answered in this run of the game.
std::map<std::string, int>& answeredByLevel()
{
    static std::map<std::string, int> answered;
    return answered;
}

} // namespace

int CoTutorial::answeredSteps(const std::string& levelKey)
{
    auto it = answeredByLevel().find(levelKey);
    return it == answeredByLevel().end() ? 0 : it->second;
}

void CoTutorial::forgetAnswered()
{
    answeredByLevel().clear();
}

void CoTutorial::handOver(StrongPtr<TutorialState> next)
{
    m_nextState = next;
    ++m_answered;
    if (!m_levelKey.empty()) {
        int& kept = answeredByLevel()[m_levelKey];
        kept = std::max(kept, m_answered);
    }
}

StrongPtr<TutorialState> CoTutorial::firstState(const std::string& name)
{
    if (name == "firstLevel")
        return StrongPtr<TutorialState>(new SateFirstLevelIntro);
    if (name == "aim")
        return StrongPtr<TutorialState>(new StateAimLookAtEnemy);
    if (name == "material")
        return StrongPtr<TutorialState>(new StateMaterialIntro);
    if (name == "tier")
        return StrongPtr<TutorialState>(new StateTierIntro);
    return StrongPtr<TutorialState>();
}

void CoTutorial::start(int)
{
    // A level without level logic or level data counts as not beaten.
    CoLevelLogic* logic = CoLevelLogic::find(env());
    auto* info = logic ? componentOf<CoLevelInfo>(logic->levelInfo()) : nullptr;
    if (info && info->wasBeatenAtLoad()) {
        m_owner->kill();
        return;
    }
    if (info) {
        m_levelKey = info->key();
        m_answered = answeredSteps(m_levelKey);
    }
    registerThinker(2.0f);
}

void CoTutorial::onKill()
{
    m_state = nullptr;
    m_nextState = nullptr;
}

void CoTutorial::think(float dt)
{
    Env* e = env();
    if (CoDirector::isBuildOver(e)) {
        if (m_state)
            m_state->exit(false);
        // The boxes are children of this object and go with it.
        m_owner->kill();
        return;
    }
    if (!CoShipBuilder::find(e) || m_invalid || m_done)
        return;
    if (m_nextState) {
        // The step that ran before already exited when it handed over. The handed step is taken
        // off first, so that one it hands over while entering waits for the next pass.
        m_state = m_nextState;
        m_nextState = nullptr;
        m_state->m_owner = m_owner;
        m_state->enter();
    }
    if (!m_state) {
        m_state = firstState(m_tutorialName);
        if (!m_state) {
            reportError(formatString("Invalid tutorial <%s>", m_tutorialName));
            m_invalid = true;
            return;
        }
        // The steps answered when the level was played before are not asked again, nor a step
        // that tells about the answer to the one before.
        for (int i = 0; i < m_answered && m_state; ++i)
            m_state = m_state->next();
        while (m_answered > 0 && m_state && !m_state->standsAlone())
            m_state = m_state->next();
        if (!m_state) {
            m_done = true;
            return;
        }
        m_state->m_owner = m_owner;
        m_state->enter();
    }
    // Held here: the step stays alive through its own test whatever it hands over.
    StrongPtr<TutorialState> state = m_state;
    state->update(dt);
}
