#include "flow/CoStartScreen.h"

#include "core/Env.h"
#include "flow/CoGame.h"
#include "platform/InputButtonHandler.h"
#include "platform/Sound.h"
#include "ui/CoFocusGroup.h"

HV_DEFINE_COMPONENT(CoStartScreen)
{
}

void CoStartScreen::start(int phase)
{
    // Runs on unchanged when it already plays, coming back from a menu.
    playMusic("menu");
    CoFocusGroup* focus = m_owner->getComponentOrWarn<CoFocusGroup>();
    if (!focus || !focus->m_group)
        return;
    WeakPtr<CoStartScreen> self(this);
    // Press only: one request per press. The group keeps the handler; it ends with the object.
    StrongPtr<InputButtonHandler>(new InputButtonHandler(
        "buildSelect", focus->m_group.get(), m_owner,
        [self](bool) {
            if (CoStartScreen* screen = self.get())
                screen->onBuildSelect();
        },
        true));
}

void CoStartScreen::onBuildSelect()
{
    if (CoGame* game = CoGame::find(env()))
        game->gotoLevelSelect(false);
}
