#include "flow/StateBattle.h"

#include "core/Env.h"
#include "flow/CoCameraGameAuto.h"
#include "flow/CoDirector.h"
#include "flow/StateBattleIntro.h"
#include "platform/Sound.h"

namespace {

[[maybe_unused]] const bool s_stateBattleRegistered =
    (CoDirector::registerState("battle", [] { return StrongPtr<DirectorState>(new StateBattle()); }), true);

} // namespace

void StateBattle::enter(DirectorState*)
{
    m_camera = m_env->findGoWithComponent("camera");
    if (CoDirector* d = director())
        d->m_battleRunning = true;
    playSfx("battleStart");
    playMusic("battle");
}

void StateBattle::update(float)
{
    // An automatic camera in the level follows the battle itself: one steering at a time.
    if (!m_env->findGoWithComponent(CoCameraGameAuto::elementName()))
        frameShips(m_env, m_camera);
}
