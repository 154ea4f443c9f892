#include "ui/CoUiDispatch.h"

#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "physical/CoShapeSource.h"
#include "platform/Input.h"
#include "platform/InputButtonHandler.h"
#include "platform/InputFocusGroup.h"
#include "render/CoRenderLayer.h"
#include "render/CoSpriteRender.h"
#include "render/WoGraphical.h"
#include "swf/CoSwfRender.h"
#include "ui/CoFocusGroup.h"
#include "ui/CoUiTarget.h"

#include <vector>

HV_DEFINE_COMPONENT(CoUiDispatch)
{
    requireComponent("focusGroup", &CoUiDispatch::m_focusGroup);
    m_addToTypeList = true;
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
    if (!m_focusGroup || !m_focusGroup->m_group || !m_focusGroup->m_group->hasFocus())
        return;
    // Hover handlers may kill this screen: it stays alive until the think is over.
    StrongPtr<GameObject> self = holdWhileHandling(m_owner);
    updateHover();
}

void CoUiDispatch::updateHover()
{
    std::vector<GameObject*> found;
    m_owner->collectWithComponent(CoUiTarget::elementName(), found);
    if (m_owner->hasComponent(CoUiTarget::elementName()))
        found.push_back(m_owner);
    const std::vector<StrongPtr<GameObject>> candidates(found.begin(), found.end());

    const Vec2 pointer = inputMouse();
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
    setHovered(best);
}

void CoUiDispatch::setHovered(GameObject* go)
{
    if (go == m_hoveredGo.get())
        return;
    StrongPtr<GameObject> old = m_hoveredGo;
    StrongPtr<GameObject> next(go);
    if (old) {
        if (CoUiTarget* target = componentOf<CoUiTarget>(old.get())) {
            target->m_hovered = false;
            StrongPtr<GoEventT<void(bool)>> event = target->m_hoverEvent;
            event->fire(false);
            if (target->m_cursor)
                target->m_cursor->setActive(false);
        }
        // A handler closed this screen: nothing is hovered any more.
        if (m_owner->isDestroyed())
            return;
    }
    m_hoveredGo = next;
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
    if (pressed) {
        // The press lands on what lies under the pointer where it was pressed: the pointer may
        // have come there since the last think, in the same frame as the press.
        if (m_focusGroup && m_focusGroup->m_group && m_focusGroup->m_group->hasFocus())
            updateHover();
        if (m_owner->isDestroyed())
            return;
        StrongPtr<GameObject> hovered = m_hoveredGo;
        if (hovered) {
            if (CoUiTarget* target = componentOf<CoUiTarget>(hovered.get())) {
                target->m_pressed = true;
                StrongPtr<GoEventT<void(bool)>> event = target->m_pressEvent;
                event->fire(true);
            }
        }
        if (!m_owner->isDestroyed())
            m_pressedGo = hovered;
        return;
    }
    StrongPtr<GameObject> pressedGo = m_pressedGo;
    if (pressedGo) {
        if (CoUiTarget* target = componentOf<CoUiTarget>(pressedGo.get())) {
            target->m_pressed = false;
            StrongPtr<GoEventT<void(bool)>> event = target->m_pressEvent;
            event->fire(false);
        }
    }
    m_pressedGo = nullptr;
}

void CoUiDispatch::onKill()
{
    releaseDeadHandlers(*m_altEvent);
    m_hoveredGo = nullptr;
    m_pressedGo = nullptr;
}

void CoUiDispatch::onAlt(bool pressed)
{
    if (!pressed)
        return;
    StrongPtr<GameObject> self = holdWhileHandling(m_owner);
    StrongPtr<GoEventT<void()>> event = m_altEvent;
    event->fire();
}
