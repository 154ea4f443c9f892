#include "builder/CoBuilderToolGrab.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "base/Log.h"
#include "builder/CoBuilderSelectable.h"
#include "builder/CoShipBuilder.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "effects/CoTileLineBetween.h"
#include "flow/CoCamera.h"
#include "platform/Input.h"
#include "platform/InputButtonHandler.h"
#include "platform/Sound.h"
#include "render/CoSpriteRender.h"
#include "render/WoGraphical.h"
#include "ship/CoBuilderSaveable.h"
#include "ship/CoPiece.h"
#include "ship/CoShip.h"
#include "ship/CoTeamOwned.h"
#include "ship/CoWeld.h"
#include "swf/CoSwfRender.h"
#include "ui/CoFocusGroup.h"
#include "ui/CoUiDispatch.h"
#include "ui/CoUiTarget.h"

#include <cstdint>

HV_DEFINE_COMPONENT(CoBuilderToolGrab)
{
    addProperty("multi", &CoBuilderToolGrab::m_multi);
    addProperty("invalidTempl", &CoBuilderToolGrab::setInvalidTempl);
    addProperty("futureMotor", &CoBuilderToolGrab::setFutureMotor);
    addProperty("futureWeld", &CoBuilderToolGrab::setFutureWeld);
}

namespace {
// How long a press must be held, and how far the pointer may move, before it becomes a move.
constexpr float kHoldSeconds = 0.5f;
constexpr float kDragDistance = 3.0f;

bool alive(GameObject* go)
{
    return go && !go->isDestroyed();
}

CoBuilderSelectable* highlightOf(GameObject* go)
{
    return alive(go) ? go->getComponentOrWarn<CoBuilderSelectable>() : nullptr;
}

CoCamera* camera(Env* env)
{
    GameObject* go = env ? env->findGoWithComponent("camera") : nullptr;
    return go ? go->getComponentOrWarn<CoCamera>() : nullptr;
}

// The pointer in the level's render world.
Vec2 pointerInDefault(Env* env)
{
    Vec2 p = inputMouse();
    return env ? env->getWoGraphical("ui")->toSpace("default", p) : p;
}

Mat3 drawnTransform(GameObject* go)
{
    CoPlacement* placement = go ? go->getPlacement() : nullptr;
    return placement ? placement->parallaxedTransform() : Mat3::identity();
}

void refile(Renderable& r, WoGraphical* from, WoGraphical* to)
{
    // Leaving the old world's refile queue too: a node queued there would be filed back into it.
    if (from)
        from->removeRenderable(&r);
    else
        r.unlink();
    to->addRenderable(&r);
}

void moveTreeToSpace(GameObject* go, const std::string& spaceName, bool refileRenders)
{
    CoPlacement* placement = go->getPlacement();
    if (placement) {
        Env* env = go->env();
        std::string old = placement->m_spaceName;
        placement->m_spaceName = spaceName;
        if (refileRenders && env && old != spaceName) {
            WoGraphical* from = env->getWoGraphical(old);
            WoGraphical* to = env->getWoGraphical(spaceName);
            if (go->hasComponent("swfSource"))
                if (auto* swf = componentOf<CoSwfRender>(go))
                    refile(swf->m_renderable, from, to);
            if (auto* sprite = componentOf<CoSpriteRender>(go))
                refile(sprite->m_renderable, from, to);
            if (auto* line = componentOf<CoTileLineBetween>(go))
                refile(line->m_renderable, from, to);
        }
    }
    for (size_t i = 0; i < go->m_children.size(); ++i)
        if (GameObject* child = go->m_children[i].get())
            moveTreeToSpace(child, spaceName, refileRenders);
}
} // namespace

CoShipBuilder* CoBuilderToolGrab::builder() const
{
    Env* e = env();
    GameObject* go = e ? e->findGoWithComponent("shipBuilder") : nullptr;
    // While the builder dies, its live lookup fails; the tool still belongs to it.
    if (!go && m_owner)
        go = m_owner->findAncestorWithComponent("shipBuilder");
    return go ? go->getComponentOrWarn<CoShipBuilder>() : nullptr;
}

GameObject* CoBuilderToolGrab::liveShip() const
{
    CoShipBuilder* b = builder();
    GameObject* ship = b ? b->m_ship.get() : nullptr;
    return alive(ship) ? ship : nullptr;
}

void CoBuilderToolGrab::start(int)
{
    GameObject* focusGo = m_owner->findAncestorWithComponent("focusGroup");
    auto* focus = focusGo ? focusGo->getComponentOrWarn<CoFocusGroup>() : nullptr;
    WeakPtr<CoBuilderToolGrab> self(this);
    // Without a focus group the handler would answer on every screen: the rotate key is not bound.
    if (focus && focus->m_group)
        m_rotateHandler = StrongPtr<InputButtonHandler>(new InputButtonHandler(
            "buildRotate", focus->m_group.get(), m_owner,
            [self](bool pressed) {
                if (CoBuilderToolGrab* t = self.get())
                    t->onPress(pressed);
            },
            false));
    else
        reportError(formatString("builderToolGrab %s has no input focus group above it", m_owner->templName()));
    GameObject* space = m_owner->m_parent;
    if (auto* target = space ? space->getComponentOrWarn<CoUiTarget>() : nullptr)
        target->m_pressEvent->connect(m_owner, [self](bool pressed) {
            if (CoBuilderToolGrab* t = self.get())
                t->onPress(pressed);
        });
    registerThinker(2);
}

void CoBuilderToolGrab::onKill()
{
    if (m_state == kMoving || m_state == kRotating)
        dropBad();
    removeHandle();
    removeRotationMarkers();
    if (m_rotateHandler)
        m_rotateHandler->disconnect();
    m_rotateHandler = nullptr;
    if (CoCamera* cam = camera(env()))
        if (cam->m_panGo.get() == m_owner)
            cam->m_panGo = nullptr;
}

void CoBuilderToolGrab::onPress(bool pressed)
{
    Env* e = env();
    CoShipBuilder* b = builder();
    if (!pressed) {
        if (CoCamera* cam = camera(e))
            cam->m_panGo = nullptr;
        if (m_state == kPressed) {
            m_state = kIdle;
        } else if (m_state == kMoving || m_state == kRotating) {
            m_state = kIdle;
            drop();
        }
        return;
    }

    GameObject* h = b ? b->m_hovered.get() : nullptr;
    logFormat("btg", "target %x", static_cast<uint64_t>(reinterpret_cast<uintptr_t>(h)));
    if (!h) {
        if (b)
            b->select(nullptr);
        if (CoCamera* cam = camera(e))
            cam->m_panGo = m_owner;
        return;
    }
    StrongPtr<GameObject> hold(h);
    if (h->hasComponent("targetFlag")) {
        if (auto* saveable = h->getComponentOrWarn<CoBuilderSaveable>())
            saveable->removeFromShip();
        renumberTargetFlags();
        return;
    }
    if (CoTeamOwned::teamOf(h) != CoTeamOwned::teamOf(b->m_ship.get())) {
        b->showInfo(h, CoShipBuilder::kInfoPiece);
        toggleTargetFlag(h);
        return;
    }
    b->select(h);
    createHandle();
    if (inputButton("buildRotate")) {
        startRotate(inputButton("buildModMultiGrab"), false);
        return;
    }
    if (m_state == kIdle) {
        m_state = kPressed;
        m_pressDeadline = (e ? e->m_time : 0.0f) + kHoldSeconds;
        m_pressPoint = inputMouse();
    }
}

void CoBuilderToolGrab::think(float dt)
{
    StrongPtr<GameObject> self(m_owner);
    Env* e = env();
    float clock = e ? e->m_time : 0.0f;
    updateHandle(dt);
    const int state = m_state;
    if (state == kPressed && (clock >= m_pressDeadline || length(inputMouse() - m_pressPoint) > kDragDistance)) {
        m_state = kMoving;
        m_savedTransforms.clear();
        m_group = inputButton("buildModMultiGrab");
        beginGrab(m_isNew);
    }
    if (state == kMoving) {
        if (m_isNew && !m_entered) {
            CoShipBuilder* b = builder();
            GameObject* dispatchGo = b ? b->m_owner->findDescendantWithComponent("uiDispatch") : nullptr;
            auto* dispatch = dispatchGo ? dispatchGo->getComponentOrWarn<CoUiDispatch>() : nullptr;
            GameObject* t = dispatch ? dispatch->m_hoveredGo.get() : nullptr;
            if (!t || !t->findAncestorWithComponent("builderLeftBar"))
                enterBuildSpace();
        }
        if (!inputButton("buildSelect")) {
            onPress(false);
            return;
        }
        if (!m_grabbed.empty() && alive(m_grabbed.front().get()) && !m_savedTransforms.empty()) {
            Vec2 p = pointerInDefault(e);
            Mat3 m = drawnTransform(m_grabbed.front().get());
            const Mat3& s = m_savedTransforms.front().second;
            Vec2 lg = transformPoint(m, m_grabPoint) - m.translation();
            Mat3 moved = m;
            moved.m[6] = p.m[0] - lg.m[0];
            moved.m[7] = p.m[1] - lg.m[1];
            Mat3 d = moved * s.inverse();
            for (auto& [go, saved] : m_savedTransforms)
                if (alive(go.get()))
                    if (CoPlacement* placement = go->getPlacement())
                        placement->setTransform(d * saved);
        }
    }
    if (state == kRotating)
        rotateStep(dt);
    if (m_state == kMoving || m_state == kRotating)
        checkPlacement();
}

void CoBuilderToolGrab::startMove(bool group, bool isNew)
{
    m_state = kMoving;
    m_savedTransforms.clear();
    m_group = group;
    beginGrab(isNew);
}

void CoBuilderToolGrab::saveTransforms(GameObject* go)
{
    if (CoPlacement* placement = go->getPlacement())
        m_savedTransforms.emplace_back(StrongPtr<GameObject>(go), placement->parallaxedTransform());
    for (size_t i = 0; i < go->m_children.size(); ++i)
        if (GameObject* child = go->m_children[i].get())
            saveTransforms(child);
}

void CoBuilderToolGrab::beginGrab(bool isNew)
{
    playSfx("grabStart");
    m_isNew = isNew;
    m_grabbed.clear();
    CoShipBuilder* b = builder();
    GameObject* selected = b ? b->m_selected.get() : nullptr;
    if (alive(selected)) {
        auto* piece = m_group ? selected->getComponentOrWarn<CoPiece>() : nullptr;
        if (piece)
            piece->collectWeldedGroup(m_grabbed);
        else
            m_grabbed.emplace_back(selected);
    }
    if (m_grabbed.empty()) {
        // Nothing to hold: the move ends before it began.
        m_state = kIdle;
        m_isNew = false;
        return;
    }
    if (isNew) {
        m_entered = false;
        moveToSpace(m_grabbed.front().get(), "new");
    }
    m_savedTransforms.clear();
    for (const StrongPtr<GameObject>& go : m_grabbed)
        saveTransforms(go.get());
    m_grabPoint = transformPoint(drawnTransform(m_grabbed.front().get()).inverse(), pointerInDefault(env()));
    for (const StrongPtr<GameObject>& go : m_grabbed) {
        if (auto* h = highlightOf(go.get())) {
            h->markGrabbed(true);
            h->markAttached(true);
            h->markValid(true);
        }
    }
    for (const StrongPtr<GameObject>& go : m_grabbed) {
        auto* piece = componentOf<CoPiece>(go.get());
        if (!piece)
            continue;
        std::vector<StrongPtr<GameObject>> welds = piece->getWelds();
        for (const StrongPtr<GameObject>& w : welds)
            if (auto* weld = alive(w.get()) ? w->getComponentOrWarn<CoWeld>() : nullptr)
                weld->removePiece(go.get());
    }
}

void CoBuilderToolGrab::enterBuildSpace()
{
    if (!m_isNew || m_entered)
        return;
    m_entered = true;
    if (!m_grabbed.empty() && alive(m_grabbed.front().get()))
        moveToSpace(m_grabbed.front().get(), "default");
}

void CoBuilderToolGrab::moveToSpace(GameObject* go, const std::string& spaceName)
{
    if (!go)
        return;
    // An object not yet initialised files its renders in its placement's world when it starts.
    moveTreeToSpace(go, spaceName, go->m_state >= GameObject::Initialised);
}

void CoBuilderToolGrab::drop()
{
    if (m_grabbed.empty())
        return;
    if (m_placementCheck.m_invalid || (m_isNew && !m_entered)) {
        dropBad();
        return;
    }
    CoBuilderSelectable* first = highlightOf(m_grabbed.front().get());
    playSfx(first && first->isAttached() ? "grabEndGood" : "grabEndLoose");
    enterBuildSpace();
    removePreviews();
    for (const StrongPtr<GameObject>& go : m_grabbed)
        if (auto* h = highlightOf(go.get()))
            h->markGrabbed(false);
    rebuildJoints();
    if (GameObject* ship = liveShip())
        if (auto* coShip = ship->getComponentOrWarn<CoShip>())
            coShip->requestSave();
    removeRotationMarkers();
    m_isNew = false;
}

void CoBuilderToolGrab::dropBad()
{
    if (m_grabbed.empty())
        return;
    StrongPtr<GameObject> self(m_owner);
    playSfx("grabEndBad");
    for (const StrongPtr<GameObject>& go : m_grabbed)
        if (auto* h = highlightOf(go.get()))
            h->markGrabbed(false);
    enterBuildSpace();
    removePreviews();
    // The builder or the whole level may be dying with the tool: nothing is asked of a killed
    // builder or ship.
    CoShipBuilder* b = builder();
    bool builderAlive = b && alive(b->m_owner);
    GameObject* ship = liveShip();
    if (m_isNew) {
        if (ship) {
            for (const StrongPtr<GameObject>& go : m_grabbed)
                if (auto* saveable = alive(go.get()) ? go->getComponentOrWarn<CoBuilderSaveable>() : nullptr)
                    saveable->removeFromShip();
            if (auto* coShip = ship->getComponentOrWarn<CoShip>())
                coShip->requestSave();
        }
        if (builderAlive) {
            b->hover(nullptr);
            b->select(nullptr);
        }
        removeHandle();
    } else {
        for (auto& [go, saved] : m_savedTransforms)
            if (alive(go.get()))
                if (CoPlacement* placement = go->getPlacement())
                    placement->setTransform(saved);
    }
    m_grabbed.clear();
    m_state = kIdle;
    rebuildJoints();
    removeRotationMarkers();
    m_placementCheck.removeInvalidShape();
    m_isNew = false;
}

void CoBuilderToolGrab::checkPlacement()
{
    Env* e = env();
    bool attached = m_placementCheck.check(m_owner, liveShip(), m_grabbed, e ? e->m_time : 0.0f);
    for (const StrongPtr<GameObject>& go : m_grabbed) {
        if (auto* h = highlightOf(go.get())) {
            h->markAttached(attached);
            h->markValid(!m_placementCheck.m_invalid);
        }
    }
}

void CoBuilderToolGrab::rebuildJoints()
{
    if (GameObject* ship = liveShip())
        BuilderPlacement::rebuildJoints(ship);
}

void CoBuilderToolGrab::removePreviews()
{
    m_placementCheck.removePreviews();
}

// Made by the target-flag step.
void CoBuilderToolGrab::toggleTargetFlag(GameObject*) {}
void CoBuilderToolGrab::renumberTargetFlags() {}

// Made by the rotation step.
void CoBuilderToolGrab::startRotate(bool, bool) {}
void CoBuilderToolGrab::rotateStep(float) {}
void CoBuilderToolGrab::removeRotationMarkers() {}

// Made by the handle step.
void CoBuilderToolGrab::createHandle() {}
void CoBuilderToolGrab::updateHandle(float) {}
void CoBuilderToolGrab::removeHandle() {}
