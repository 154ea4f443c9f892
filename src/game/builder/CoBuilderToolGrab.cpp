#include "builder/CoBuilderToolGrab.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "base/Log.h"
#include "builder/CoBuilderSelectable.h"
#include "builder/CoGrabDingus.h"
#include "builder/CoShipBuilder.h"
#include "builder/CoTargetFlag.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "effects/CoTileLineBetween.h"
#include "flow/CoCamera.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoLevelLogic.h"
#include "platform/Cursor.h"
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
#include "ui/CoUiButton.h"
#include "ui/CoUiDispatch.h"
#include "ui/CoUiTarget.h"

#include <algorithm>
#include <cmath>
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
const char* const kTargetFlagTempl = "/templs/ship/targetFlags/flag";

bool isLiveGo(GameObject* go)
{
    return go && !go->isDestroyed();
}

CoBuilderSelectable* highlightOf(GameObject* go)
{
    return isLiveGo(go) ? go->getComponentOrWarn<CoBuilderSelectable>() : nullptr;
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
    return isLiveGo(ship) ? ship : nullptr;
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
    // A release that fell on a box comes after it: the drag it would end was cut by the box.
    if (boxesShown() != m_boxesAtPress)
        cutByBox();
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

    // What lies under the pointer where it was pressed (it may have come there this frame).
    GameObject* h = b ? b->hoverUnderPointer() : nullptr;
    logFormat("btg", "target %x", static_cast<uint64_t>(reinterpret_cast<uintptr_t>(h)));
    if (holdsPieces()) {
        // A press while pieces are held (the turn key or the right button during a move, the
        // left one during a turn) is about them: a move turns from where they are, and the hold
        // goes on, still with the places they had before it. Nothing else is selected, panned or
        // flagged under them.
        if (m_state == kMoving && inputButton("buildRotate"))
            startRotate(m_group, m_isNew);
        return;
    }
    m_boxesAtPress = boxesShown();
    if (!h) {
        if (b)
            b->select(nullptr);
        // The drag starts here, where the press was, even when the pointer jumped here since
        // the last frame (a fast click after a move, a tap on a touch screen).
        if (CoCamera* cam = camera(e))
            cam->beginPan(m_owner);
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
    if (boxesShown() != m_boxesAtPress)
        cutByBox();
    cutByCover();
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
        if (!m_grabbed.empty() && isLiveGo(m_grabbed.front().get()) && !m_savedTransforms.empty()) {
            Vec2 p = pointerInDefault(e);
            Mat3 m = drawnTransform(m_grabbed.front().get());
            const Mat3& s = m_savedTransforms.front().second;
            Vec2 lg = transformPoint(m, m_grabPoint) - m.translation();
            Mat3 moved = m;
            moved.m[6] = p.m[0] - lg.m[0];
            moved.m[7] = p.m[1] - lg.m[1];
            Mat3 d = moved * s.inverse();
            for (auto& [go, saved] : m_savedTransforms)
                if (isLiveGo(go.get()))
                    if (CoPlacement* placement = go->getPlacement())
                        placement->setTransform(d * saved);
        }
    }
    if (state == kRotating)
        rotateStep(dt);
    if (m_state == kMoving || m_state == kRotating)
        checkPlacement();
}

void CoBuilderToolGrab::cutByBox()
{
    m_boxesAtPress = boxesShown();
    cutShort("a box cut the press");
}

void CoBuilderToolGrab::cutByCover()
{
    // The builder's screen: the nearest focus group above the tool (none in a bare fixture).
    GameObject* screen = m_owner->findAncestorWithComponent(CoFocusGroup::elementName());
    if (screen && !CoFocusGroup::screenHasInput(screen))
        cutShort("a screen over the builder cut the press");
}

void CoBuilderToolGrab::cutShort(const char* why)
{
    CoCamera* cam = camera(env());
    const bool panning = cam && cam->m_panGo.get() == m_owner;
    if (m_state == kIdle && !panning)
        return;
    logFormat("btg", "%s (state %d)", why, m_state);
    if (panning)
        cam->m_panGo = nullptr;
    if (m_state == kMoving || m_state == kRotating)
        dropBad();
    m_state = kIdle;
}

void CoBuilderToolGrab::startMove(bool group, bool isNew)
{
    m_boxesAtPress = boxesShown();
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
    if (isLiveGo(selected)) {
        auto* piece = m_group ? selected->getComponentOrWarn<CoPiece>() : nullptr;
        if (piece)
            piece->collectWeldedGroup(m_grabbed);
        else
            m_grabbed.emplace_back(selected);
    }
    const bool heldAhead = std::exchange(m_fileHeldAhead, false);
    if (m_grabbed.empty()) {
        // Nothing to hold: the move ends before it began.
        m_state = kIdle;
        m_isNew = false;
        return;
    }
    // The ship as it is before the welds are let go: what its file keeps until the drop. A new
    // piece's hold began before the piece was made, and the file is held without it.
    if (!(isNew && heldAhead))
        beginFileHold();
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
            if (auto* weld = isLiveGo(w.get()) ? w->getComponentOrWarn<CoWeld>() : nullptr)
                weld->removePiece(go.get());
    }
}

void CoBuilderToolGrab::enterBuildSpace()
{
    if (!m_isNew || m_entered)
        return;
    m_entered = true;
    if (!m_grabbed.empty() && isLiveGo(m_grabbed.front().get())) {
        logFormat("btg", "%s enters the build space", m_grabbed.front()->templName());
        moveToSpace(m_grabbed.front().get(), "default");
    }
}

bool CoBuilderToolGrab::holdsPieces() const
{
    return (m_state == kMoving || m_state == kRotating) && !m_grabbed.empty();
}

void CoBuilderToolGrab::holdShipFile()
{
    beginFileHold();
    m_fileHeldAhead = true;
}

void CoBuilderToolGrab::beginFileHold()
{
    const unsigned hold = ++m_hold;
    GameObject* ship = liveShip();
    auto* coShip = ship ? ship->getComponentOrWarn<CoShip>() : nullptr;
    if (!coShip)
        return;
    // Asked at every save: the hold ends with the drop of its pieces, good or bad, with the next
    // hold, and with the tool, however it goes; nothing has to remember to end it.
    WeakPtr<CoBuilderToolGrab> self(this);
    coShip->holdFile([self, hold] {
        const CoBuilderToolGrab* t = self.get();
        return t && t->m_hold == hold && isLiveGo(t->m_owner) && t->holdsPieces();
    });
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
    bool builderAlive = b && isLiveGo(b->m_owner);
    GameObject* ship = liveShip();
    // A piece from a tray never dropped on the ship goes back to the tray, also after a turn begun
    // while it was dragged.
    if (m_isNew) {
        if (ship) {
            for (const StrongPtr<GameObject>& go : m_grabbed)
                if (auto* saveable = isLiveGo(go.get()) ? go->getComponentOrWarn<CoBuilderSaveable>() : nullptr)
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
            if (isLiveGo(go.get()))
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

void CoBuilderToolGrab::toggleTargetFlag(GameObject* piece)
{
    Env* e = env();
    if (!e || !isLiveGo(piece))
        return;
    GameObject* ship = liveShip();
    GameObject* pieceShip = piece->findAncestorWithComponent("ship");
    const std::string shipName = pieceShip ? pieceShip->templName() : std::string();
    const std::string pieceName = piece->templName();

    // Removing runs kill handlers: the list is walked over a copy.
    std::vector<StrongPtr<GameObject>> flags = e->gosWithComponent("targetFlag");
    for (const StrongPtr<GameObject>& go : flags) {
        auto* flag = componentOf<CoTargetFlag>(go.get());
        if (!flag || go->isDestroyed() || flag->m_targetShipName != shipName || flag->m_targetName != pieceName)
            continue;
        if (auto* saveable = go->getComponentOrWarn<CoBuilderSaveable>())
            saveable->removeFromShip();
        else
            go->kill();
        renumberTargetFlags();
        return;
    }

    if (!ship)
        return;
    GoTempl* shipTempl = ship->templ();
    GoTempl* flagTempl = e->findTempl(kTargetFlagTempl);
    if (!flagTempl) {
        reportError(formatString("No target flag on %s: template %s is missing", pieceName, kTargetFlagTempl));
        return;
    }
    if (!shipTempl)
        return;
    StrongPtr<GoTempl> templ = flagTempl->createDerived(shipTempl->m_dir, shipTempl);
    StrongPtr<GameObject> flagGo = templ ? templ->instantiateChild(ship, false) : StrongPtr<GameObject>();
    if (!flagGo)
        return;
    if (auto* flag = flagGo->getComponentOrWarn<CoTargetFlag>()) {
        flag->m_id = nextTargetFlagId();
        CoLevelLogic* logic = CoLevelLogic::find(e);
        auto* info = logic ? componentOf<CoLevelInfo>(logic->levelInfo()) : nullptr;
        flag->m_forLevel = info ? info->key() : std::string();
        flag->m_targetShipName = shipName;
        flag->m_targetName = pieceName;
    }
    flagGo->init();
    if (auto* coShip = ship->getComponentOrWarn<CoShip>())
        coShip->requestSave();
}

int CoBuilderToolGrab::nextTargetFlagId() const
{
    Env* e = env();
    int next = 0;
    if (e)
        for (const StrongPtr<GameObject>& go : e->gosWithComponent("targetFlag"))
            if (auto* flag = componentOf<CoTargetFlag>(go.get()))
                next = std::max(next, flag->m_id + 1);
    return next;
}

void CoBuilderToolGrab::renumberTargetFlags()
{
    Env* e = env();
    if (!e)
        return;
    std::vector<CoTargetFlag*> flags;
    for (const StrongPtr<GameObject>& go : e->gosWithComponent("targetFlag"))
        if (auto* flag = componentOf<CoTargetFlag>(go.get()))
            flags.push_back(flag);
    // Equal ids keep their listed order.
    std::stable_sort(flags.begin(), flags.end(),
                     [](const CoTargetFlag* a, const CoTargetFlag* b) { return a->m_id < b->m_id; });
    for (size_t i = 0; i < flags.size(); ++i)
        flags[i]->setId(int(i));
}

namespace {
const char* const kHandleTempl = "/templs/builder/grabDingus/grabDingus";
const char* const kMarkerTempls[3] = {"/templs/builder/tools/rotateHelpers/dingus",
                                      "/templs/builder/tools/rotateHelpers/dingusEnd",
                                      "/templs/builder/tools/rotateHelpers/line"};
// How far (in "ui" units) the pointer must be from the pivot before its angle drives the piece.
constexpr float kRotateDeadZone = 20.0f;
// Handle alpha gained per second while it fades in.
constexpr float kHandleFadeRate = 4.0f;

// The angle of a transform: that of its y axis.
float angleOf(const Mat3& m)
{
    return std::atan2(-m.m[3], m.m[4]);
}

Mat3 rotationAt(float angle, const Vec2& at)
{
    Mat3 r = makeRotation(angle);
    r.setTranslation(at);
    return r;
}

Vec2 mapSpace(Env* env, const char* from, const char* to, const Vec2& p)
{
    return env ? env->getWoGraphical(from)->toSpace(to, p) : p;
}
} // namespace

void CoBuilderToolGrab::reportOnce(const std::string& key, const std::string& message)
{
    if (CoShipBuilder* b = builder())
        b->reportOnce(key, message);
    else if (m_reported.insert(key).second)
        reportError(message);
}

void CoBuilderToolGrab::startRotate(bool group, bool isNew)
{
    // Pieces held by a move turn from where they are: their places from before the hold stay
    // what a bad drop puts them back to, and a new piece stays new. A box shown since the hold
    // began still cuts it.
    const bool holding = holdsPieces();
    m_state = kRotating;
    if (!holding) {
        m_boxesAtPress = boxesShown();
        m_savedTransforms.clear();
        m_group = group;
    }
    Env* e = env();
    const Vec2 m = pointerInDefault(e);
    CoShipBuilder* b = builder();
    // The piece the transforms follow: the first one held, else the selected one.
    GameObject* selected = holding ? m_grabbed.front().get() : b ? b->m_selected.get() : nullptr;
    // The handle sits at the selected piece's origin: that is the pivot unless a weld is chosen
    // (a held piece has let go of its welds).
    Vec2 pivot = goPosition(selected);
    auto* piece = isLiveGo(selected) ? componentOf<CoPiece>(selected) : nullptr;
    if (piece && !m_group) {
        GameObject* farthest = nullptr;
        float farthestSq = -1;
        for (const StrongPtr<GameObject>& w : piece->getWelds()) {
            if (!isLiveGo(w.get()))
                continue;
            // Only a strictly farther weld replaces the choice: on a tie the earlier one stays.
            float sq = lengthSq(goPosition(w.get()) - m);
            if (sq > farthestSq) {
                farthestSq = sq;
                farthest = w.get();
            }
        }
        if (farthest)
            pivot = goPosition(farthest);
    }
    m_pivot = pivot;
    m_pivotLocal = transformPoint(drawnTransform(selected).inverse(), pivot);
    m_rotationPending = true;
    // The pivot is fixed before the grab takes the pieces out of their welds.
    if (!holding)
        beginGrab(isNew);
    if (m_state == kRotating)
        createRotationMarkers();
}

void CoBuilderToolGrab::rotateStep(float)
{
    if (m_grabbed.empty() || !isLiveGo(m_grabbed.front().get()) || m_savedTransforms.empty())
        return;
    Env* e = env();
    const Vec2 p = pointerInDefault(e);
    const Vec2 d = p - m_pivot;
    GameObject* first = m_grabbed.front().get();
    const Mat3 m = drawnTransform(first);
    if (m_rotationPending) {
        const Vec2 c = mapSpace(e, "default", "ui", m_pivot);
        if (length(inputMouse() - c) > kRotateDeadZone) {
            m_rotationPending = false;
            m_angleOffset = std::atan2(d.m[1], d.m[0]) - angleOf(m);
        }
    } else {
        const float a = std::atan2(d.m[1], d.m[0]) - m_angleOffset;
        const Mat3& saved = m_savedTransforms.front().second;
        // Built from the saved transform and the absolute angle: the angle's wrap at pi does not
        // matter, and a mirrored piece stays mirrored.
        Mat3 r = makeRotation(a);
        if (saved.isMirrored())
            r.setXMirror(true);
        const Vec2 w = transformPoint(m, m_pivotLocal);
        const Vec2 turned = transformPoint(r, m_pivotLocal);
        r.setTranslation(w - turned);
        const Mat3 delta = r * saved.inverse();
        for (auto& [go, s] : m_savedTransforms)
            if (isLiveGo(go.get()))
                if (CoPlacement* placement = go->getPlacement())
                    placement->setTransform(delta * s);
    }
    const float b = angleOf(drawnTransform(first));
    if (GameObject* dingus = m_rotationMarkers[0].get())
        if (CoPlacement* placement = dingus->getPlacement())
            placement->setTransform(rotationAt(b, m_pivot));
    if (GameObject* end = m_rotationMarkers[1].get())
        if (CoPlacement* placement = end->getPlacement())
            placement->setTransform(rotationAt(b, p));
    if (auto* line = componentOf<CoTileLineBetween>(m_rotationMarkers[2].get())) {
        line->m_p0 = m_pivot;
        line->m_p1 = p;
    }
}

void CoBuilderToolGrab::createRotationMarkers()
{
    if (m_rotationMarkers[0] || m_cursorHidden)
        return;
    Env* e = env();
    if (!e)
        return;
    CoShipBuilder* b = builder();
    GameObject* selected = b ? b->m_selected.get() : nullptr;
    const Mat3 placed[2] = {drawnTransform(selected), makeTranslation(pointerInDefault(e))};
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        GoTempl* templ = e->findTempl(kMarkerTempls[i]);
        if (!templ) {
            reportOnce(kMarkerTempls[i], formatString("Rotation marker template %s not found", kMarkerTempls[i]));
            continue;
        }
        StrongPtr<GameObject> marker = templ->instantiate(m_owner->m_envDir, false);
        if (!marker)
            continue;
        // The line keeps its template's placement until the first rotation step.
        if (i < 2)
            if (CoPlacement* placement = marker->getPlacement())
                placement->setTransform(placed[i]);
        marker->init();
        m_rotationMarkers[i] = marker;
        any = true;
    }
    // The markers stand in for the pointer while it turns the piece.
    if (any) {
        showCursor(false);
        m_cursorHidden = true;
    }
}

void CoBuilderToolGrab::removeRotationMarkers()
{
    for (StrongPtr<GameObject>& marker : m_rotationMarkers) {
        if (marker && !marker->isDestroyed())
            marker->kill();
        marker = nullptr;
    }
    // Shown back even when the markers died with the level before the tool.
    if (m_cursorHidden) {
        m_cursorHidden = false;
        showCursor(true);
    }
}

Vec2 CoBuilderToolGrab::handlePosition(GameObject* selected) const
{
    return mapSpace(env(), "default", "ui", goPosition(selected));
}

void CoBuilderToolGrab::createHandle()
{
    removeHandle();
    CoShipBuilder* b = builder();
    GameObject* selected = b ? b->m_selected.get() : nullptr;
    Env* e = env();
    if (!isLiveGo(selected) || !e)
        return;
    GoTempl* templ = e->findTempl(kHandleTempl);
    if (!templ) {
        reportOnce(kHandleTempl, formatString("Grab handle template %s not found", kHandleTempl));
        return;
    }
    GameObject* space = b->m_owner ? b->m_owner->findDescendant("buildSpace") : nullptr;
    if (!space) {
        reportOnce("grabHandleSpace", "Grab handle has no buildSpace to sit in");
        return;
    }
    StrongPtr<GameObject> handle = templ->instantiateChild(space, false);
    if (!handle)
        return;
    // Placed before it starts, so that its buttons start where it is.
    if (CoPlacement* placement = handle->getPlacement())
        placement->setTransform(makeTranslation(handlePosition(selected)));
    handle->init();
    m_handle = handle;

    WeakPtr<CoBuilderToolGrab> self(this);
    using Handler = void (CoBuilderToolGrab::*)();
    const struct {
        const char* name;
        Handler press;
        bool releaseDrops;
    } buttons[] = {
        {"buttonTranslate", &CoBuilderToolGrab::onTranslate, true},
        {"buttonTranslateMore", &CoBuilderToolGrab::onTranslateMore, true},
        {"buttonRotate", &CoBuilderToolGrab::onRotate, true},
        {"buttonRotateMore", &CoBuilderToolGrab::onRotateMore, true},
        {"buttonDelete", &CoBuilderToolGrab::onDelete, false},
    };
    for (const auto& entry : buttons) {
        GameObject* go = handle->findDescendant(entry.name);
        auto* button = componentOf<CoUiButton>(go);
        if (!button) {
            reportOnce(std::string("grabHandle.") + entry.name,
                       formatString("Grab handle %s has no %s button", handle->templName(), entry.name));
            continue;
        }
        const Handler press = entry.press;
        button->m_pressEvent->connect(m_owner, [self, press]() {
            if (CoBuilderToolGrab* t = self.get())
                (t->*press)();
        });
        if (entry.releaseDrops)
            button->m_releaseEvent->connect(m_owner, [self]() {
                if (CoBuilderToolGrab* t = self.get())
                    t->onPress(false);
            });
    }
    // The root piece cannot be deleted.
    if (GameObject* del = handle->findDescendant("buttonDelete"))
        del->setActive(selected->templName() != "root");
    m_handleAlpha = 0;
    setColorScaleRecursive(handle.get(), Vec4(0, 0, 0, 0));
}

void CoBuilderToolGrab::updateHandle(float dt)
{
    CoShipBuilder* b = builder();
    GameObject* selected = b ? b->m_selected.get() : nullptr;
    // A new piece shows no handle while it is still over the left bar.
    if (!isLiveGo(selected) || (m_isNew && !m_entered)) {
        removeHandle();
        return;
    }
    if (!m_handle || m_handle->isDestroyed())
        createHandle();
    GameObject* handle = m_handle.get();
    if (!handle)
        return;
    if (CoPlacement* placement = handle->getPlacement())
        placement->setTransform(makeTranslation(handlePosition(selected)));

    float idle = 1, hover = 1, moving = 1;
    if (auto* look = componentOf<CoGrabDingus>(handle)) {
        idle = look->m_alphaIdle;
        hover = look->m_alphaHover;
        moving = look->m_alphaMoving;
    } else {
        reportOnce("grabHandle.grabDingus",
                   formatString("Grab handle %s has no grabDingus component", handle->templName()));
    }
    float target = idle;
    if (m_state != kIdle) {
        target = moving;
    } else {
        std::vector<GameObject*> targets;
        handle->collectWithComponent("uiTarget", targets);
        for (GameObject* t : targets)
            if (auto* uiTarget = componentOf<CoUiTarget>(t); uiTarget && uiTarget->m_hovered) {
                target = hover;
                break;
            }
    }
    // Drops are immediate, rises take a quarter second per unit.
    m_handleAlpha = target < m_handleAlpha ? target : std::min(m_handleAlpha + kHandleFadeRate * dt, target);
    setColorScaleRecursive(handle, Vec4(m_handleAlpha, m_handleAlpha, m_handleAlpha, m_handleAlpha));
}

void CoBuilderToolGrab::removeHandle()
{
    StrongPtr<GameObject> handle = m_handle;
    m_handle = nullptr;
    if (handle && !handle->isDestroyed())
        handle->kill();
}

void CoBuilderToolGrab::onTranslate()
{
    startMove(inputButton("buildModMultiGrab"), false);
}

void CoBuilderToolGrab::onTranslateMore()
{
    startMove(true, false);
}

void CoBuilderToolGrab::onRotate()
{
    startRotate(inputButton("buildModMultiGrab"), false);
}

void CoBuilderToolGrab::onRotateMore()
{
    startRotate(true, false);
}

void CoBuilderToolGrab::onDelete()
{
    StrongPtr<GameObject> self(m_owner);
    CoShipBuilder* b = builder();
    if (!b)
        return;
    GameObject* ship = liveShip();
    StrongPtr<GameObject> piece = b->m_selected;
    if (isLiveGo(piece.get()) && piece->templName() != "root" && ship &&
        CoTeamOwned::teamOf(ship) == CoTeamOwned::teamOf(piece.get())) {
        playSfx("pieceDelete");
        if (auto* saveable = piece->getComponentOrWarn<CoBuilderSaveable>())
            saveable->removeFromShip();
    }
    if (ship)
        if (auto* coShip = ship->getComponentOrWarn<CoShip>())
            coShip->requestSave();
    if (isLiveGo(b->m_owner)) {
        b->hover(nullptr);
        b->select(nullptr);
    }
    removeHandle();
}
