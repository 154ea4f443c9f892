#include "flow/StateAttractStart.h"

#include "flow/CoDirector.h"
#include "flow/CoGame.h"
#include "platform/InputButtonHandler.h"
#include "platform/InputFocusGroup.h"

namespace {

[[maybe_unused]] const bool s_stateAttractStartRegistered =
    (CoDirector::registerState("attractStart", [] { return StrongPtr<DirectorState>(new StateAttractStart()); }),
     true);

} // namespace

void StateAttractStart::enter(DirectorState*)
{
    CoDirector* d = director();
    if (!d)
        return;
    Env* env = m_env;
    InputFocusGroup* group = InputFocusGroup::current();
    // A battle level without a builder or HUD may have no focus group at all, and no action
    // reaches a handler then: the director's object gets one, which ends with it.
    if (!group)
        group = new InputFocusGroup(d->m_owner);
    // Owned by the director's object, not by this state: the battle intro replaces the state at
    // once, and the action holds for the whole battle. The focus group keeps the handler.
    StrongPtr<InputButtonHandler>(
        new InputButtonHandler("buildSelect", group, d->m_owner, [env](bool) { exitAttract(env); }, true));
}

void StateAttractStart::update(float)
{
    CoDirector::changeState(m_env, "battleIntro");
}

void StateAttractStart::exitAttract(Env* env)
{
    CoGame* game = CoGame::find(env);
    if (!game)
        return;
    game->m_attractIndex = 0;
    game->m_attractMode = false;
    // A next attract battle requested earlier in this frame must not carry its callback over.
    game->m_onNextLoaded = CoGame::Callback();
    game->gotoStartScreen();
}
