#include "ui/CoOptionsMenu.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "base/Log.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "flow/CoGame.h"
#include "platform/Config.h"
#include "platform/InputButtonHandler.h"
#include "platform/LoopRequests.h"
#include "platform/Sound.h"
#include "platform/Window.h"
#include "render/CoTextRender.h"
#include "ui/CoFocusGroup.h"
#include "ui/CoUiButton.h"
#include "ui/CoUiCheckBox.h"

#include <algorithm>

namespace {

// The named child's component; a missing child is reported like a missing component.
template <class T>
T* childComponent(GameObject* menu, const std::string& name, GameObject** child = nullptr)
{
    GameObject* go = menu->findChild(name);
    if (child)
        *child = go;
    if (!go) {
        reportError(formatString("Requested missing child %s", name.c_str()));
        return nullptr;
    }
    return go->getComponentOrWarn<T>();
}

void setLabel(GameObject* widget, const char* text)
{
    GameObject* label = widget ? widget->findChild("label") : nullptr;
    if (auto* render = label ? label->getComponentOrWarn<CoTextRender>() : nullptr)
        render->setText(text);
}

void killOnPress(const char* action, GameObject* go)
{
    auto* focus = go->getComponentOrWarn<CoFocusGroup>();
    if (!focus || !focus->m_group)
        return;
    // The group keeps the handler; it ends with the object.
    StrongPtr<InputButtonHandler>(new InputButtonHandler(
        action, focus->m_group.get(), go, [go](bool) { StrongPtr<GameObject>(go)->kill(); }, true));
}

// The exit button's action, bound to the menu's environment: its game goes to the level select.
void exitLevel(Env* env)
{
    if (CoGame* game = CoGame::find(env))
        game->gotoLevelSelect(false);
}

} // namespace

HV_DEFINE_COMPONENT(CoOptionsMenu)
{
}

void CoOptionsMenu::start(int phase)
{
    struct Box {
        const char* child;
        const char* label;
        bool checked;
        void (CoOptionsMenu::*handler)();
    } boxes[] = {
        {"checkBoxMuteSound", "$(optionsMuteSound)", sfxMuted(), &CoOptionsMenu::onMuteSound},
        {"checkBoxMuteMusic", "$(optionsMuteMusic)", musicMuted(), &CoOptionsMenu::onMuteMusic},
        {"checkBoxFullscreen", "$(optionsFullscreen)", g_config && g_config->getBool("fullScreen", false),
         &CoOptionsMenu::onFullscreen},
    };
    for (const Box& b : boxes) {
        GameObject* widget = nullptr;
        CoUiCheckBox* box = childComponent<CoUiCheckBox>(m_owner, b.child, &widget);
        setLabel(widget, b.label);
        if (!box)
            continue;
        // No changed event: the box's own first think shows the tick.
        box->m_checked = b.checked;
        box->refresh();
        auto handler = b.handler;
        box->m_changedEvent->connect(m_owner, [this, handler] { (this->*handler)(); });
    }

    struct Button {
        const char* child;
        const char* label;
        std::function<void()> action;
    };
    Env* e = env();
    GameObject* self = m_owner;
    const Button buttons[] = {
        {"buttonExitLevel", "$(optionsExitLevel)", [e] { exitLevel(e); }},
        // The frame loop ends the process after this frame: ending it inside a handler would
        // leave the threads and sanitizers of a running program behind.
        {"buttonQuit", "$(optionsQuit)",
         [] {
             logFormat("optionsMenu", "quit: the game ends");
             quitRequested = true;
         }},
        {"buttonCredits", "$(optionsCredits)", [this] { onCredits(); }},
        {"buttonClose", nullptr, [self] { StrongPtr<GameObject>(self)->kill(); }},
    };
    for (const Button& b : buttons) {
        GameObject* widget = nullptr;
        CoUiButton* button = childComponent<CoUiButton>(m_owner, b.child, &widget);
        if (b.label)
            setLabel(widget, b.label);
        if (button)
            button->m_pressEvent->connect(m_owner, b.action);
    }
    // Leaving the level is offered only where the ship builder runs.
    if (GameObject* exit = m_owner->findChild("buttonExitLevel"); exit && e && !e->findGoWithComponent("shipBuilder"))
        exit->setActive(false);

    // Esc closes the menu through its dispatcher, which names the close box its cancel (in the
    // menu's template): one handler, whose answer the log tells like every box's.
    registerThinker(0.0f);
}

void CoOptionsMenu::onMuteSound()
{
    if (auto* box = childComponent<CoUiCheckBox>(m_owner, "checkBoxMuteSound"))
        setSfxMuted(box->m_checked);
}

void CoOptionsMenu::onMuteMusic()
{
    if (auto* box = childComponent<CoUiCheckBox>(m_owner, "checkBoxMuteMusic"))
        setMusicMuted(box->m_checked);
}

void CoOptionsMenu::onFullscreen()
{
    auto* box = childComponent<CoUiCheckBox>(m_owner, "checkBoxFullscreen");
    if (!box || !g_config)
        return;
    g_config->setBool("fullScreen", box->m_checked);
    applyFullScreen();
}

void CoOptionsMenu::onCredits()
{
    GoTempl* templ = env() ? env()->findTempl("/templs/ui/credits/credits") : nullptr;
    if (!templ)
        return;
    StrongPtr<GameObject> credits = templ->instantiateChild(m_owner, true);
    if (!credits)
        return;
    killOnPress("buildSelect", credits.get());
    killOnPress("cutsceneSkip", credits.get());
    m_credits = credits;
    m_creditsTime = 0;
}

void CoOptionsMenu::think(float dt)
{
    if (!m_credits || m_credits->isDestroyed())
        return;
    m_creditsTime += dt;
    const float t = std::clamp(m_creditsTime, 0.0f, kCreditsScrollEnd);
    GameObject* text = m_credits->findChild("text");
    if (CoPlacement* placement = text ? text->getComponentOrWarn<CoPlacement>() : nullptr)
        placement->setTransform(makeTranslation(Vec2(64, 1100 - 85 * t)));
    if (m_creditsTime >= kCreditsEnd)
        m_credits->kill();
}
