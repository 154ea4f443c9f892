#include "flow/StateBattle.h"

#include "core/Env.h"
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
    frameShips(m_env, m_camera);
}
