#include "ui/CoSplashScreen.h"

#include "core/Env.h"
#include "flow/CoGame.h"
#include "render/CoSpriteRender.h"

HV_DEFINE_COMPONENT(CoSplashScreen)
{
}

void CoSplashScreen::start(int phase)
{
    registerThinker(2.0f);
}

void CoSplashScreen::think(float dt)
{
    m_time += dt;
    if (m_time < kHoldTime)
        return;
    if (m_time < kFadeEnd) {
        float b = 1.0f - (m_time - kHoldTime) / (kFadeEnd - kHoldTime);
        if (CoSpriteRender* sprite = m_owner->getComponentOrWarn<CoSpriteRender>())
            sprite->m_colorScale = Vec4(b, b, b, 1);
        return;
    }
    // Repeated until the level change kills us: a request made earlier may have been replaced.
    if (CoGame* game = CoGame::find(env()))
        game->gotoStartScreen();
}
