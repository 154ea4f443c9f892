/*
 * Runs the victory screen's show. start labels and grades the medals, hides the four named parts
 * and queues them with their delays, connects the go button and registers the thinker. think then
 * spends each frame's time on the queue, and the first part revealed in a frame shakes the camera
 * and plays a whack.
 */
#include "ui/CoUiVictoryMenu.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "core/AnimPlayParams.h"
#include "core/CoAnimator.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "flow/CoCamera.h"
#include "flow/CoDirector.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoLevelLogic.h"
#include "platform/Input.h"
#include "platform/Sound.h"
#include "render/CoTextRender.h"
#include "ui/CoUiButton.h"

#include <algorithm>

namespace {

// Holding the action skips the whole show at once.
constexpr float kSkipTime = 100.0f;

// Passes the lookup through and reports a missing child; callers still get null and skip that
// part.
GameObject* requireNamed(GameObject* found, const char* name)
{
    if (!found)
        reportError(formatString("Requested missing child %s", name));
    return found;
}

template <class T>
T* descendantComponent(GameObject* menu, const char* name)
{
    GameObject* go = requireNamed(menu->findDescendant(name), name);
    return go ? go->getComponentOrWarn<T>() : nullptr;
}

void playAnim(GameObject* menu, const char* name, const std::string& anim)
{
    if (auto* animator = descendantComponent<CoAnimator>(menu, name)) {
        StrongPtr<AnimPlayParams> request(new AnimPlayParams(anim));
        animator->m_play(request.get());
    }
}

void label(GameObject* menu, const char* name, const char* text)
{
    if (auto* render = descendantComponent<CoTextRender>(menu, name))
        render->setText(text);
}

} // namespace

HV_DEFINE_COMPONENT(CoUiVictoryMenu)
{
}

void CoUiVictoryMenu::start(int phase)
{
    showGrades();
    if (m_isNewBest)
        playAnim(m_owner, "newLabel", "on");

    // Delays count from the previous reveal, because the queue runs in order: the medal line at
    // 0.5 s, the final medal 0.5 s later, the background with or right after it, the button 0.5 s
    // after that.
    const struct {
        const char* name;
        float delay;
    } parts[] = {{"subMedals", 0.5f}, {"finalMedal", 0.5f}, {"background", 0.0f}, {"buttonGo", 0.5f}};
    GameObject* found[4] = {};
    for (int i = 0; i < 4; ++i)
        found[i] = requireNamed(m_owner->findChild(parts[i].name), parts[i].name);
    // The button goes before the background: each is hidden before anything of it can show.
    for (int i : {0, 1, 3, 2})
        if (found[i])
            found[i]->setActive(false);
    for (int i = 0; i < 4; ++i)
        if (found[i])
            m_revealQueue.push_back(RevealStep{WeakPtr<GameObject>(found[i]), parts[i].delay});

    if (GameObject* go = found[3])
        if (auto* button = go->getComponentOrWarn<CoUiButton>())
            button->m_pressEvent->connect(m_owner, [this] { onGo(); });

    registerThinker(3.0f);
}

void CoUiVictoryMenu::showGrades()
{
    label(m_owner, "labelMaterial", "$(victoryMaterial)");
    label(m_owner, "labelGun", "$(victoryGuns)");
    // Without a level logic or a known level nothing was graded: the medals keep their own look.
    CoLevelLogic* logic = CoLevelLogic::find(env());
    GameObject* levelGo = logic ? logic->levelInfo() : nullptr;
    CoLevelInfo* level = levelGo ? levelGo->getComponentOrWarn<CoLevelInfo>() : nullptr;
    if (!level)
        return;
    const int material = logic->m_materialUsed, guns = logic->m_gunsUsed;
    // Each medal plays the animation named by its tier number, so its animator needs a clip for
    // every tier the level info can return.
    playAnim(m_owner, "medalMaterial", formatString("%d", level->materialTier(material)));
    playAnim(m_owner, "medalGun", formatString("%d", level->gunTier(guns)));
    playAnim(m_owner, "medal", formatString("%d", level->tier(material, guns)));
}

void CoUiVictoryMenu::think(float dt)
{
    // Holding the action supplies 100 s at once, far more than the 1.5 s the delays add up to, so
    // a single frame reveals everything left.
    float time = inputButton("buildSelect") ? kSkipTime : dt;
    // Only the first reveal in a frame shakes and whacks, so a skip that shows several parts
    // together plays the effect once.
    bool revealed = false;
    while (time > 0 && !m_revealQueue.empty()) {
        RevealStep& step = m_revealQueue.front();
        GameObject* part = step.object.get();
        if (!part || part->isDestroyed()) {
            // Gone before its turn: it neither shows nor takes time.
            m_revealQueue.pop_front();
            continue;
        }
        // For example, with 0.3 s left on a step and a 0.5 s frame, the step reaches 0 and 0.2 s
        // carries over to the next part.
        const float used = std::min(time, step.delay);
        step.delay -= used;
        time -= used;
        // The frame's time ran out first: time is now 0, so the loop ends with this part still
        // queued.
        if (step.delay > 0)
            continue;
        part->setActive(true);
        if (!revealed) {
            revealed = true;
            if (auto* camera = componentOf<CoCamera>(env() ? env()->findGoWithComponent("camera") : nullptr))
                camera->shake();
            playSfx("menuWhack");
        }
        m_revealQueue.pop_front();
    }
}

void CoUiVictoryMenu::onGo()
{
    CoDirector::startEndTalk(env());
}
