#include "ui/CoUiDispatch.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "base/Log.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "physical/CoShapeSource.h"
#include "platform/Input.h"
#include "platform/InputButtonHandler.h"
#include "platform/InputFocusGroup.h"
#include "render/CoRenderLayer.h"
#include "render/CoSpriteRender.h"
#include "render/WoGraphical.h"
#include "swf/CoSwfRender.h"
#include "ui/CoFocusGroup.h"
#include "ui/CoUiButton.h"
#include "ui/CoUiTab.h"
#include "ui/CoUiTarget.h"

#include <vector>

HV_DEFINE_COMPONENT(CoUiDispatch)
{
    requireComponent("focusGroup", &CoUiDispatch::m_focusGroup);
    addProperty("focus", &CoUiDispatch::m_focus);
    addProperty("cancel", &CoUiDispatch::m_cancel);
    m_addToTypeList = true;
}

namespace {

// Presses or releases the target and tells its listeners (the event is held: a listener may
// kill the target's screen).
void setPressed(CoUiTarget* target, bool pressed)
{
    target->m_pressed = pressed;
    StrongPtr<GoEventT<void(bool)>> event = target->m_pressEvent;
    event->fire(pressed);
}

// A button, check box or tab: what a key takes only when its screen rings it.
bool isButton(GameObject* go)
{
    return go->hasComponent(CoUiButton::elementName()) || go->hasComponent(CoUiTab::elementName());
}

// A button that acts from its press until its release (a drag button), not on a click.
bool isHeldButton(GameObject* go)
{
    auto* button = componentOf<CoUiButton>(go);
    return button && button->m_dragButton;
}

// A screen as the log names it: the template it was made from.
std::string screenName(GameObject* go)
{
    GoTempl* templ = go->templ();
    return templ ? templ->fullName() : std::string("(no template)");
}

} // namespace

bool CoUiDispatch::hasFocus() const
{
    return m_focusGroup && m_focusGroup->hasInput();
}

GameObject* CoUiDispatch::findAnswer(const std::string& name, const char* role)
{
    GameObject* go = m_owner->findDescendant(name);
    if (go && go->hasComponent(CoUiTarget::elementName()))
        return go;
    reportError(formatString("Screen %s names \"%s\" as its %s but has no pointer target of that name",
                             screenName(m_owner), name, role));
    return nullptr;
}

void CoUiDispatch::tellAnswer(GameObject* answer, const char* how, bool taken)
{
    // The answers are its buttons: a press on its panel answers nothing.
    if (!isBox() || !answer->hasComponent(CoUiButton::elementName()))
        return;
    // A button held to act (the level select's arrows) acted on its press; wherever it is let
    // go, the release only ends it.
    if (isHeldButton(answer)) {
        logFormat("ui", "%s: %s let go: its hold ends", screenName(m_owner), answer->templName());
        return;
    }
    if (taken)
        logFormat("ui", "%s: %s taken by %s", screenName(m_owner), answer->templName(), how);
    else
        logFormat("ui", "%s: %s released off it: nothing taken", screenName(m_owner), answer->templName());
}

void CoUiDispatch::endPress(const StrongPtr<GameObject>& go, bool taken, const char* how)
{
    CoUiTarget* target = componentOf<CoUiTarget>(go.get());
    if (!target)
        return;
    // Told first: taking it may close the screen, which the log tells next.
    if (how)
        tellAnswer(go.get(), how, taken);
    target->m_releasedOff = !taken;
    setPressed(target, false);
    target->m_releasedOff = false;
}

bool CoUiDispatch::endStrayMousePress()
{
    StrongPtr<GameObject> go = m_pressedGo;
    m_pressedGo = nullptr;
    m_mouseHeld = false;
    if (go)
        endPress(go, false, nullptr);
    return !m_owner->isDestroyed();
}

void CoUiDispatch::showFocus(bool on)
{
    CoUiTarget* target = componentOf<CoUiTarget>(m_focusGo.get());
    if (!target || target->m_focused == on)
        return;
    target->m_focused = on;
    StrongPtr<GoEventT<void(bool)>> event = target->m_focusEvent;
    event->fire(on);
}

void CoUiDispatch::start(int phase)
{
    if (!m_focusGroup || !m_focusGroup->m_group) {
        // Without a focus group there is nothing to answer to: the dispatcher stays idle.
        m_owner->getComponentOrWarn<CoFocusGroup>();
        m_focusGroup = nullptr;
        return;
    }
    InputFocusGroup* group = m_focusGroup->m_group.get();
    // The group keeps the handlers; they end with this object.
    StrongPtr<InputButtonHandler>(new InputButtonHandler("buildSelect", group, m_owner,
                                                         [this](bool pressed) { onSelect(pressed); }, false));
    StrongPtr<InputButtonHandler>(new InputButtonHandler("buildAlt", group, m_owner,
                                                         [this](bool pressed) { onAlt(pressed); }, false));
    // Set before the widgets below start: they show the focus from their first look.
    if (!m_focus.empty())
        m_focusGo = findAnswer(m_focus, "focus");
    if (CoUiTarget* target = componentOf<CoUiTarget>(m_focusGo.get()))
        target->m_focused = hasFocus();
    if (!m_cancel.empty())
        m_cancelGo = findAnswer(m_cancel, "cancel");
    if (m_cancelGo)
        StrongPtr<InputButtonHandler>(new InputButtonHandler("buildStartMenu", group, m_owner,
                                                             [this](bool) { onCancel(); }, true));
    if (isBox())
        logFormat("ui", "%s open: keys take %s, cancel takes %s", screenName(m_owner),
                  m_focusGo ? m_focus : std::string("nothing"), m_cancelGo ? m_cancel : std::string("nothing"));
    registerThinker(2.0f);
}

int CoUiDispatch::hitTest(GameObject* c, bool& inDefault, const Vec2& pointer, const Vec2& pointerInDefault)
{
    if (m_reported.count(c->m_serial))
        return -1;
    CoPlacement* placement = componentOf<CoPlacement>(c);
    auto* swf = componentOf<CoSwfRender>(c);
    auto* sprite = componentOf<CoSpriteRender>(c);
    auto* shape = componentOf<CoShapeSource>(c);
    if (!placement || (!swf && !sprite && !shape)) {
        // A data error: reported once, then the candidate is left out.
        m_reported.insert(c->m_serial);
        if (!placement)
            c->getComponentOrWarn<CoPlacement>();
        else
            c->getComponentOrWarn<CoShapeSource>();
        return -1;
    }
    inDefault = placement->m_spaceName == "default";
    const Vec2 t = inDefault ? pointerInDefault : pointer;
    if (swf)
        return swf->containsPoint(t) || (sprite && sprite->containsPoint(t)) ? 1 : 0;
    if (sprite)
        return sprite->containsPoint(t) ? 1 : 0;
    return lengthSq(shape->closestPoint(t, 0) - t) <= 0 ? 1 : 0;
}

void CoUiDispatch::think(float dt)
{
    if (!hasFocus()) {
        // A key's release goes to the screen on top: a press held here when another screen
        // opened ends here, or it would hold off every later key press of this screen.
        if (m_keyPressedGo) {
            if (CoUiTarget* target = componentOf<CoUiTarget>(m_keyPressedGo.get()))
                target->m_pressed = false;
            m_keyPressedGo = nullptr;
        }
        // A screen under another shows no ring, Enter going to the one on top, and lights
        // nothing: the pointer is the top one's (the button that opened it, Menu say, would
        // stay lit under the menu, the pointer long gone). Its first think on top lights again
        // what lies under the pointer.
        showFocus(false);
        StrongPtr<GameObject> self = holdWhileHandling(m_owner);
        setLit(nullptr);
        return;
    }
    // Hover handlers may kill this screen: it stays alive until the think is over.
    StrongPtr<GameObject> self = holdWhileHandling(m_owner);
    showFocus(true);
    // The mouse's button is up and this screen had no release of it: another screen had the input
    // when it was let go. The press ends here, taking nothing, so that hover lights again.
    if (m_mouseHeld && !(mouseButtons & 1) && !endStrayMousePress())
        return;
    updateHover();
}

void CoUiDispatch::updateHover()
{
    m_hoveredGo = targetAt(inputMouse());
    updateLit();
}

GameObject* CoUiDispatch::targetAt(const Vec2& pointer)
{
    std::vector<GameObject*> found;
    m_owner->collectWithComponent(CoUiTarget::elementName(), found);
    if (m_owner->hasComponent(CoUiTarget::elementName()))
        found.push_back(m_owner);
    const std::vector<StrongPtr<GameObject>> candidates(found.begin(), found.end());

    Env* e = env();
    const Vec2 pointerInDefault = e ? e->getWoGraphical("ui")->toSpace("default", pointer) : pointer;

    GameObject* best = nullptr;
    bool bestInDefault = false;
    for (const StrongPtr<GameObject>& c : candidates) {
        if (!c->isActiveInTree())
            continue;
        bool inDefault = false;
        if (hitTest(c.get(), inDefault, pointer, pointerInDefault) != 1)
            continue;
        if (best) {
            auto* layer = componentOf<CoRenderLayer>(c.get());
            auto* bestLayer = componentOf<CoRenderLayer>(best);
            if (layer && bestLayer && layer->drawsBefore(*bestLayer))
                continue;
            if (bestInDefault && !inDefault)
                continue;
        }
        // The first hit's space counts too: a "default" hit is never displaced by another space.
        best = c.get();
        bestInDefault = inDefault;
    }
    return best;
}

void CoUiDispatch::updateLit()
{
    GameObject* lit = m_hoveredGo.get();
    // While the mouse holds a press only what it pressed lights, and that only under the pointer:
    // the player sees what letting go there would take.
    if (m_mouseHeld && lit != m_pressedGo.get())
        lit = nullptr;
    setLit(lit);
}

void CoUiDispatch::setLit(GameObject* go)
{
    if (go == m_litGo.get())
        return;
    StrongPtr<GameObject> old = m_litGo;
    StrongPtr<GameObject> next(go);
    if (old) {
        if (CoUiTarget* target = componentOf<CoUiTarget>(old.get())) {
            target->m_hovered = false;
            StrongPtr<GoEventT<void(bool)>> event = target->m_hoverEvent;
            event->fire(false);
            if (target->m_cursor)
                target->m_cursor->setActive(false);
        }
        // A handler closed this screen: nothing is lit any more.
        if (m_owner->isDestroyed())
            return;
    }
    m_litGo = next;
    if (next) {
        if (CoUiTarget* target = componentOf<CoUiTarget>(next.get())) {
            target->m_hovered = true;
            StrongPtr<GoEventT<void(bool)>> event = target->m_hoverEvent;
            event->fire(true);
            if (target->m_cursor)
                target->m_cursor->setActive(true);
        }
    }
}

void CoUiDispatch::onSelect(bool pressed)
{
    // A press handler may kill this screen (a close button): keep it until the handling ends.
    StrongPtr<GameObject> self = holdWhileHandling(m_owner);
    // A key and the mouse each end their own press: letting a key go never clicks what the mouse
    // pressed meanwhile (the other answer of a box), nor the other way round.
    const bool fromKey = inputByKey();
    if (pressed) {
        // Queued before a screen opened over this one in the same frame (a second click on the
        // button that opened it): the screen on top has the input now.
        if (!hasFocus())
            return;
        // A second key bound alike while the first is held: the first press stands.
        if (fromKey && m_keyPressedGo)
            return;
        StrongPtr<GameObject> landed;
        if (fromKey && !m_focus.empty()) {
            // A key takes the screen's focus, wherever the pointer rests (on the button that
            // opened the screen, say); not while the focus is hidden (a menu that shows its parts
            // one after another).
            if (m_focusGo && !m_focusGo->isDestroyed() && m_focusGo->isActiveInTree())
                landed = m_focusGo;
        } else {
            if (!fromKey) {
                // A press still held here had its release go to another screen: it ends now,
                // taking nothing.
                if (!endStrayMousePress())
                    return;
            }
            // The press lands on what lies under the pointer where it was pressed: the pointer
            // may have come there since the last think, in the same frame as the press.
            updateHover();
            if (m_owner->isDestroyed())
                return;
            landed = m_hoveredGo;
            // A key takes only what the screen shows it takes: not the button under the pointer
            // (Go!, Stop, Clear), which nothing rings for it. What is no button (the build space)
            // takes it as the mouse's button.
            if (fromKey && landed && isButton(landed.get()))
                landed = nullptr;
        }
        if (landed) {
            if (CoUiTarget* target = componentOf<CoUiTarget>(landed.get())) {
                // Told first, as a click is: a button held to act takes its press now.
                if (isBox() && isHeldButton(landed.get()))
                    logFormat("ui", "%s: %s taken by %s on its press", screenName(m_owner), landed->templName(),
                              fromKey ? "key" : "click");
                setPressed(target, true);
            }
        }
        if (m_owner->isDestroyed())
            return;
        if (fromKey) {
            m_keyPressedGo = landed;
            return;
        }
        m_pressedGo = landed;
        m_mouseHeld = true;
        updateLit();
        return;
    }
    if (fromKey) {
        StrongPtr<GameObject> go = m_keyPressedGo;
        m_keyPressedGo = nullptr;
        if (go)
            endPress(go, true, "key");
        return;
    }
    // The mouse: taken only when let go on what it pressed, where the pointer is at the release
    // (it may have moved there in the same frame); one let go on a box takes nothing.
    StrongPtr<GameObject> go = m_pressedGo;
    bool on = false;
    if (go && hasFocus() && !inputReleasedOnBox()) {
        updateHover();
        if (m_owner->isDestroyed())
            return;
        on = m_hoveredGo == go;
    }
    m_pressedGo = nullptr;
    m_mouseHeld = false;
    if (go)
        endPress(go, on, "click");
    // Held no more: what lies under the pointer lights again.
    if (!m_owner->isDestroyed() && hasFocus())
        updateLit();
}

void CoUiDispatch::onCancel()
{
    StrongPtr<GameObject> self = holdWhileHandling(m_owner);
    StrongPtr<GameObject> cancel = m_cancelGo;
    if (!hasFocus() || !cancel || cancel->isDestroyed() || !cancel->isActiveInTree())
        return;
    CoUiTarget* target = componentOf<CoUiTarget>(cancel.get());
    if (!target)
        return;
    // A click on it: the press, then its release.
    setPressed(target, true);
    if (!cancel->isDestroyed())
        endPress(cancel, true, "cancel");
}

void CoUiDispatch::onKill()
{
    if (isBox())
        logFormat("ui", "%s closed", screenName(m_owner));
    releaseDeadHandlers(*m_altEvent);
    m_hoveredGo = nullptr;
    m_litGo = nullptr;
    m_pressedGo = nullptr;
    m_keyPressedGo = nullptr;
    m_focusGo = nullptr;
    m_cancelGo = nullptr;
}

void CoUiDispatch::onAlt(bool pressed)
{
    if (!pressed)
        return;
    StrongPtr<GameObject> self = holdWhileHandling(m_owner);
    StrongPtr<GoEventT<void()>> event = m_altEvent;
    event->fire();
}
