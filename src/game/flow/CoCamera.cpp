#include "flow/CoCamera.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "base/Log.h"
#include "builder/CoBuilderLeftBar.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "platform/Input.h"
#include "platform/InputButtonHandler.h"
#include "render/CoTextRender.h"
#include "render/WoGraphical.h"
#include "ship/CoShip.h"
#include "ship/CoTeamOwned.h"
#include "ui/CoFocusGroup.h"
#include "ui/CoUiButton.h"

#include <algorithm>
#include <cmath>

namespace {

const char* const kDefaultSpace = "default";
const char* const kRightIndicatorTempl = "/templs/ship/enemyIndicator/right";
const char* const kLeftIndicatorTempl = "/templs/ship/enemyIndicator/left";
// Where the view goes when the player picks a ship: its centre x at this height.
constexpr float kShipViewY = 200.0f;
// Cycling skips ships whose centre is less than this right of the current target.
constexpr float kCycleMinStep = 100.0f;
constexpr float kIndicatorHeight = 0.6666667f;
// The room a framed ship keeps from the builder's left bar and from the screen's right edge.
constexpr float kBarGap = 24.0f;

Vec2 scaledToLength(const Vec2& v, float maxLength)
{
    const float len = length(v);
    return len > maxLength ? v * (maxLength / len) : v;
}

Rect movedBy(const Rect& r, const Vec2& d)
{
    return Rect(r.x0 + d.m[0], r.y0 + d.m[1], r.x1 + d.m[0], r.y1 + d.m[1]);
}

void killAndRelease(StrongPtr<GameObject>& go)
{
    if (go && !go->isDestroyed())
        go->kill();
    go = nullptr;
}

} // namespace

HV_DEFINE_COMPONENT(CoCamera)
{
    m_addToTypeList = true;
    addProperty("setInitial", &CoCamera::m_setInitial);
    addProperty("initialCenter", &CoCamera::setInitialCenter);
    addProperty("initialScale", &CoCamera::setInitialScale);
    addProperty("builderZoomMin", &CoCamera::m_builderZoomMin);
    addProperty("builderZoomMax", &CoCamera::m_builderZoomMax);
}

CoCamera::~CoCamera() = default;

void CoCamera::setInitialCenter(const Vec2& centre)
{
    m_initialCenter = centre;
    m_hasInitialCenter = true;
}

void CoCamera::setInitialScale(float scale)
{
    m_initialScale = scale;
    m_hasInitialScale = true;
}

void CoCamera::start(int phase)
{
    registerThinker(2.0f);
    m_lastMouse = inputMouse();
    WoGraphical* world = env()->getWoGraphical(kDefaultSpace);
    m_viewSize = world->viewSize();
    if (m_setInitial && !(m_hasInitialCenter && m_hasInitialScale)) {
        reportError(formatString("Camera %s sets setInitial without initialCenter and initialScale",
                                 m_owner->templName()));
        m_setInitial = false;
    }
    if (m_setInitial) {
        world->m_center = m_initialCenter;
        world->m_zoom = m_initialScale;
        const Vec2& c = m_initialCenter;
        m_current = Rect(c.m[0] - m_viewSize.m[0], c.m[1] - m_viewSize.m[1], c.m[0] + m_viewSize.m[0],
                         c.m[1] + m_viewSize.m[1]);
    } else {
        // Until someone aims it, the camera keeps what the render world shows.
        m_current = viewRect(world->m_center, m_viewSize, world->m_zoom);
    }
    m_target = m_current;
}

void CoCamera::think(float dt)
{
    WoGraphical* world = env()->getWoGraphical(kDefaultSpace);
    m_viewSize = world->viewSize();
    updateInput(dt);

    Vec2 lo(m_current.x0, m_current.y0), hi(m_current.x1, m_current.y1);
    const Vec2 targetLo(m_target.x0, m_target.y0), targetHi(m_target.x1, m_target.y1);
    switch (m_mode) {
    case 0:
        lo = targetLo;
        hi = targetHi;
        m_velocityMin = m_velocityMax = Vec2();
        break;
    case 1:
        easeCorner(lo, m_velocityMin, targetLo, dt);
        easeCorner(hi, m_velocityMax, targetHi, dt);
        break;
    case 2:
        springCorner(lo, m_velocityMin, targetLo, dt);
        springCorner(hi, m_velocityMax, targetHi, dt);
        break;
    default:
        break;
    }
    m_current = Rect(lo.m[0], lo.m[1], hi.m[0], hi.m[1]);

    Vec2 centre = m_current.center();
    float zoom = currentScale();
    clampView(centre, zoom, world->viewSize());
    world->m_center = centre;
    world->m_zoom = zoom;
    if (m_shakeTimer > 0) {
        world->m_center.m[1] = centre.m[1] + std::cos(80.0f * m_shakeTimer) / zoom * 5.0f;
        m_shakeTimer -= dt;
    }
    updateIndicators();
}

void CoCamera::onKill()
{
    for (StrongPtr<InputButtonHandler>* h : {&m_zoomInHandler, &m_zoomOutHandler, &m_cycleHandler, &m_panHandler}) {
        if (*h)
            (*h)->disconnect();
        *h = nullptr;
    }
    m_panGo = nullptr;
    m_controlGo = nullptr;
    m_leftIndicator = nullptr;
    m_rightIndicator = nullptr;
}

void CoCamera::shake()
{
    m_shakeTimer = kShakeTime;
}

CoCamera* CoCamera::find(Env* env)
{
    return componentOf<CoCamera>(env ? env->findGoWithComponent(elementName()) : nullptr);
}

void CoCamera::setInputLocked(bool locked)
{
    m_inputLocked = locked;
    m_userMoveTimer = 0;
    m_userMoving = false;
}

void CoCamera::setTargetRect(const Rect& rect, int mode)
{
    m_target = rect;
    m_mode = mode;
}

void CoCamera::moveTo(const Vec2& centre, float scale, int mode)
{
    m_target = viewRect(centre, m_viewSize, scale);
    m_mode = mode;
}

void CoCamera::panTo(const Vec2& centre, int mode)
{
    if (mode == 0) {
        const float hw = m_current.width() * 0.5f, hh = m_current.height() * 0.5f;
        m_target = Rect(centre.m[0] - hw, centre.m[1] - hh, centre.m[0] + hw, centre.m[1] + hh);
    } else {
        m_target = movedBy(m_target, centre - m_target.center());
    }
    m_mode = mode;
}

void CoCamera::zoomTo(float scale, int mode)
{
    const Vec2 centre = mode == 0 ? m_current.center() : m_target.center();
    m_target = viewRect(centre, m_viewSize, scale);
    m_mode = mode;
}

void CoCamera::recentreTarget(const Vec2& centre)
{
    m_target = movedBy(m_target, centre - m_current.center());
}

Rect CoCamera::viewRect(const Vec2& centre, const Vec2& size, float scale)
{
    const float hw = size.m[0] * 0.5f / scale, hh = size.m[1] * 0.5f / scale;
    return Rect(centre.m[0] - hw, centre.m[1] - hh, centre.m[0] + hw, centre.m[1] + hh);
}

Rect CoCamera::fitToView(const Rect& box, const Vec2& viewSize)
{
    Rect r = box;
    const float w = r.width(), h = r.height();
    const float va = viewSize.m[0] / viewSize.m[1], ba = w / h;
    if (va > ba) {
        const float extra = (h * va - w) / 2;
        r.x0 -= extra;
        r.x1 += extra;
    } else {
        const float extra = (h * ba / va - h) / 2;
        r.y0 -= extra;
        r.y1 += extra;
    }
    return r;
}

float CoCamera::currentScale() const
{
    // Written so that a width that is not a number also counts as one unit.
    const float w = m_current.width() > 1.0f ? m_current.width() : 1.0f;
    const float h = m_current.height() > 1.0f ? m_current.height() : 1.0f;
    return std::min(m_viewSize.m[0] / w, m_viewSize.m[1] / h);
}

void CoCamera::collectShipBounds(Env* env, std::vector<Rect>& out)
{
    for (const StrongPtr<GameObject>& go : env->gosWithComponent(CoShip::elementName()))
        if (auto* ship = componentOf<CoShip>(go.get()))
            out.push_back(ship->getBounds());
    std::sort(out.begin(), out.end(), [](const Rect& a, const Rect& b) {
        return (a.x0 + a.x1) * 0.5f < (b.x0 + b.x1) * 0.5f;
    });
}

void CoCamera::clampView(Vec2& centre, float& zoom, const Vec2& viewSize)
{
    if (viewRect(centre, viewSize, zoom).height() > kMaxHeight)
        zoom = viewSize.m[1] / kMaxHeight;
    Rect v = viewRect(centre, viewSize, zoom);
    if (v.y1 > kBottom)
        centre.m[1] -= v.y1 - kBottom;
    v = viewRect(centre, viewSize, zoom);
    if (v.y0 < kTop)
        centre.m[1] += kTop - v.y0;
    v = viewRect(centre, viewSize, zoom);
    if (v.x1 > kRight)
        centre.m[0] -= v.x1 - kRight;
    v = viewRect(centre, viewSize, zoom);
    if (v.x0 < kLeft)
        centre.m[0] += kLeft - v.x0;
}

void CoCamera::easeCorner(Vec2& corner, Vec2& velocity, const Vec2& target, float dt)
{
    const Vec2 d = target - corner;
    const float dist = length(d);
    Vec2 move;
    if (dist > 0) {
        const float step = std::min(dist, std::max(0.1f * dist, 200.0f));
        move = step >= dist ? d : d * (step / dist);
    }
    // Landing exactly on the target: the last step is only what is left.
    corner = move == d ? target : corner + move;
    velocity = Vec2(move.m[0] / dt, move.m[1] / dt);
}

void CoCamera::springCorner(Vec2& corner, Vec2& velocity, const Vec2& target, float dt)
{
    const Vec2 desired = scaledToLength((target - corner) * 5.0f, 4000.0f);
    const Vec2 accel = scaledToLength(Vec2((desired.m[0] - velocity.m[0]) / dt, (desired.m[1] - velocity.m[1]) / dt),
                                      20000.0f);
    velocity += accel * dt;
    corner += velocity * dt;
}

void CoCamera::updateInput(float dt)
{
    if (m_inputLocked)
        return;
    const Vec2 mouse = inputMouse();
    // The view follows the pointer only while the screen that took the camera over (the builder,
    // the battle's hud) has the input: under a box or menu the pointer is theirs, and once that
    // screen is gone (the battle decided, its menu up) it is nobody's. The middle button's state
    // is the window's, whichever screen has it.
    const bool ours = !m_controlGo || CoFocusGroup::screenHasInput(m_controlGo.get());
    const bool panning = ours && (inputButton("mousePan") || (m_panGo && !m_panGo->isDestroyed()));
    if (panning) {
        const Vec2 delta = mouse - m_lastMouse;
        // A still hold keeps the rectangle the level aimed, past the world's edge or not; a move
        // drags the view as it is drawn, one to one on screen.
        Vec2 c = m_current.center();
        if (delta != Vec2()) {
            float zoom = 1;
            drawnView(c, zoom);
            c = Vec2(c.m[0] - delta.m[0] / zoom, c.m[1] - delta.m[1] / zoom);
        }
        panTo(c, 0);
        m_userMoveTimer = 1.0f;
    }
    if (m_zoomSteps != 0) {
        // The wheel zooms the view as the player sees it, not the rectangle it was aimed at: a
        // level aims below the floor for the world's bottom edge to rest the view on it, which a
        // drag does not keep, so a zoom about the aim's centre kept the ground after the level's
        // aim and lifted it out of view after a drag.
        Vec2 at;
        float zoom = 1;
        drawnView(at, zoom);
        float scale = zoom * std::pow(2.0f, 0.2f * float(m_zoomSteps));
        // While building, the wheel stops where the ships stay clear of the builder's hints and
        // large enough to build on.
        if (env()->findGoWithComponent(CoBuilderLeftBar::elementName())) {
            if (m_builderZoomMax > 0)
                scale = std::min(scale, m_builderZoomMax);
            if (m_builderZoomMin > 0)
                scale = std::max(scale, m_builderZoomMin);
        }
        // The player's zoom, logged: what the wheel did is then told without judging pixels.
        logFormat("camera", "user zoom %+d to %.3f", m_zoomSteps, scale);
        // About the view's centre; a view that shows the ground keeps its bottom edge, so the
        // ground stays where it is on the screen.
        const Rect drawn = viewRect(at, m_viewSize, zoom);
        Rect next = viewRect(at, m_viewSize, scale);
        if (drawn.y1 >= kGround)
            next = movedBy(next, Vec2(0, drawn.y1 - next.y1));
        setTargetRect(next, 0);
        m_zoomSteps = 0;
        m_userMoveTimer = 1.0f;
    }
    m_userMoving = m_userMoveTimer > 0;
    if (m_userMoveTimer > 0)
        m_userMoveTimer -= dt;
    m_lastMouse = mouse;
}

void CoCamera::drawnView(Vec2& centre, float& zoom) const
{
    centre = m_current.center();
    zoom = currentScale();
    clampView(centre, zoom, m_viewSize);
}

void CoCamera::beginPan(GameObject* by)
{
    m_panGo = by;
    m_lastMouse = inputMouse();
}

void CoCamera::setControlGo(GameObject* go)
{
    for (StrongPtr<InputButtonHandler>* h : {&m_zoomInHandler, &m_zoomOutHandler, &m_cycleHandler, &m_panHandler}) {
        if (*h)
            (*h)->disconnect();
        *h = nullptr;
    }
    m_controlGo = go;
    if (!go)
        return;
    // Without the control object's own group the actions would answer from every screen: bind none.
    auto* focus = go->getComponentOrWarn<CoFocusGroup>();
    if (!focus)
        return;
    if (!focus->m_group) {
        reportError(formatString("Camera control object %s has no input focus group yet", go->templName()));
        return;
    }
    WeakPtr<CoCamera> self(this);
    auto bind = [&](const char* action, void (*call)(CoCamera*)) {
        return StrongPtr<InputButtonHandler>(new InputButtonHandler(
            action, focus->m_group.get(), m_owner,
            [self, call](bool) {
                if (CoCamera* c = self.get())
                    call(c);
            },
            true));
    };
    m_zoomInHandler = bind("cameraZoomIn", [](CoCamera* c) { c->zoomStep(1); });
    m_zoomOutHandler = bind("cameraZoomOut", [](CoCamera* c) { c->zoomStep(-1); });
    m_cycleHandler = bind("cameraCycle", [](CoCamera* c) { c->cycleShips(); });
    // The middle button's drag starts where it was pressed, as a press on empty space does.
    m_panHandler = bind("mousePan", [](CoCamera* c) { c->m_lastMouse = inputMouse(); });
}

void CoCamera::cycleShips()
{
    std::vector<Rect> ships;
    collectShipBounds(env(), ships);
    // No ship to go to: the press does nothing.
    if (ships.empty())
        return;
    const float t = m_target.center().m[0];
    const Rect* pick = &ships.front();
    // While the builder's left bar narrows the view, Tab frames a ship off its centre: as long as
    // the view stays where the last press put it (zoomed or not), the next press goes on from the
    // ship that press framed.
    size_t framed = ships.size();
    const bool building = leftEdgeClearOfBar() > 0;
    if (building && std::fabs(t - m_cycledViewX) < 1.0f) {
        // The ship built on since keeps its place, if not quite its centre.
        float nearest = kCycleMinStep;
        for (size_t i = 0; i < ships.size(); ++i) {
            const float off = std::fabs((ships[i].x0 + ships[i].x1) * 0.5f - m_cycledShipX);
            if (off < nearest) {
                nearest = off;
                framed = i;
            }
        }
    }
    if (framed < ships.size()) {
        if (framed + 1 < ships.size())
            pick = &ships[framed + 1];
    } else {
        for (const Rect& r : ships)
            if ((r.x0 + r.x1) * 0.5f >= t + kCycleMinStep) {
                pick = &r;
                break;
            }
    }
    panTo(Vec2(shipViewX(*pick), kShipViewY), 1);
    m_cycledViewX = building ? m_target.center().m[0] : NAN;
    m_cycledShipX = (pick->x0 + pick->x1) * 0.5f;
    // The player's own move, like a drag: the battle's steering holds off for the user-move time,
    // from this pass on (the press comes before the steering thinks).
    m_userMoveTimer = 1.0f;
    m_userMoving = true;
}

void CoCamera::updateIndicators()
{
    if (!m_controlGo || m_controlGo->isDestroyed())
        return;
    if (!m_showIndicators) {
        killAndRelease(m_leftIndicator);
        killAndRelease(m_rightIndicator);
        return;
    }
    std::vector<Rect> ships;
    collectShipBounds(env(), ships);
    const Rect* right = nullptr;
    for (const Rect& r : ships)
        if (r.x0 <= r.x1 && r.x0 >= m_current.x1) {
            right = &r;
            break;
        }
    const Rect* left = nullptr;
    for (auto it = ships.rbegin(); it != ships.rend(); ++it)
        if (it->x0 <= it->x1 && it->x1 <= m_current.x0) {
            left = &*it;
            break;
        }
    // The player's ship, from which the distance to the others is told.
    Rect player = Rect::empty();
    for (const StrongPtr<GameObject>& go : env()->gosWithComponent(CoShip::elementName()))
        if (go && !go->isDestroyed() && CoTeamOwned::teamOf(go.get()) == 0)
            if (auto* ship = componentOf<CoShip>(go.get()))
                player = ship->getBounds();
    // How far the ship stands from the player's, or the player's own from the nearest other
    // ship: the same number whichever way the indicator points. Told from the edge of the view
    // it would only say how far the view was panned or zoomed ("1m" for an enemy four ship
    // lengths away). Without a ship to measure to, from the edge of the view.
    auto distance = [&](const Rect& ship, bool onLeft) {
        float gap = onLeft ? m_current.x0 - ship.x1 : ship.x0 - m_current.x1;
        if (player.isEmpty())
            return gap;
        if (!(ship == player))
            return ship.gapX(player);
        bool found = false;
        for (const Rect& other : ships)
            if (!(other == player) && other.x0 <= other.x1 && (!found || player.gapX(other) < gap)) {
                gap = player.gapX(other);
                found = true;
            }
        return gap;
    };
    updateIndicator(false, right, right ? distance(*right, false) : 0.0f);
    updateIndicator(true, left, left ? distance(*left, true) : 0.0f);
}

void CoCamera::updateIndicator(bool left, const Rect* ship, float gap)
{
    StrongPtr<GameObject>& indicator = left ? m_leftIndicator : m_rightIndicator;
    if (!ship) {
        killAndRelease(indicator);
        return;
    }
    if (!indicator || indicator->isDestroyed()) {
        indicator = nullptr;
        const char* path = left ? kLeftIndicatorTempl : kRightIndicatorTempl;
        GoTempl* templ = env()->findTempl(path);
        if (!templ) {
            // Once per side: the camera asks again every think.
            bool& reported = left ? m_leftTemplMissing : m_rightTemplMissing;
            if (!reported)
                reportError(formatString("Missing template %s: no ship indicator", path));
            reported = true;
            return;
        }
        indicator = templ->instantiateChild(m_controlGo.get(), true);
        if (!indicator)
            return;
        if (auto* button = indicator->getComponentOrWarn<CoUiButton>()) {
            WeakPtr<CoCamera> self(this);
            button->m_pressEvent->connect(m_owner, [self, left] {
                if (CoCamera* c = self.get())
                    c->onIndicatorPressed(left);
            });
        }
    }
    if (CoPlacement* placement = indicator->getPlacement())
        placement->setTransform(makeTranslation(Vec2(left ? leftEdgeClearOfBar() : m_viewSize.m[0],
                                                     m_viewSize.m[1] * kIndicatorHeight)));
    if (GameObject* label = indicator->findChild("textLabel"))
        if (auto* text = label->getComponentOrWarn<CoTextRender>()) {
            text->setText(formatString("%dm", int(gap) / 100));
            text->m_textChanged = true;
        }
    (left ? m_leftTarget : m_rightTarget) = Vec2((ship->x0 + ship->x1) * 0.5f, kShipViewY);
}

float CoCamera::leftEdgeClearOfBar()
{
    auto* bar = componentOf<CoBuilderLeftBar>(env()->findGoWithComponent(CoBuilderLeftBar::elementName()));
    const Rect drawn = bar ? bar->drawnBounds() : Rect::empty();
    return drawn.isEmpty() ? 0.0f : std::max(0.0f, drawn.x1);
}

float CoCamera::targetScale() const
{
    return std::min(m_viewSize.m[0] / std::max(m_target.width(), 1.0f),
                    m_viewSize.m[1] / std::max(m_target.height(), 1.0f));
}

float CoCamera::shipViewX(const Rect& ship)
{
    const float centre = (ship.x0 + ship.x1) * 0.5f;
    const float bar = leftEdgeClearOfBar();
    const float scale = targetScale();
    if (bar <= 0 || !(scale > 0))
        return centre;
    // Screen x of a world x with the view centred on cx.
    const float w = m_viewSize.m[0];
    auto screen = [&](float x, float cx) { return w * 0.5f + (x - cx) * scale; };
    // The ship in the middle of the part of the screen right of the bar.
    float cx = centre - bar * 0.5f / scale;
    const float p0 = screen(ship.x0, cx), p1 = screen(ship.x1, cx);
    std::vector<Rect> ships;
    collectShipBounds(env(), ships);
    for (const Rect& other : ships) {
        const float o0 = screen(other.x0, cx), o1 = screen(other.x1, cx);
        if (other == ship || other.x0 > other.x1 || o1 <= 0 || o0 >= bar + kBarGap)
            continue;
        // A ship under the bar: shown whole right of it when the picked one still fits, else
        // moved off the screen's left edge when the picked one stays clear of the bar.
        const float right = bar + kBarGap - o0;
        const float left = -o1;
        const bool rightFits = p1 + right <= w - kBarGap;
        const bool leftFits = p0 + left >= bar + kBarGap;
        float shift = 0;
        if (rightFits && (!leftFits || right <= -left))
            shift = right;
        else if (leftFits)
            shift = left;
        cx -= shift / scale;
        break;
    }
    return cx;
}

void CoCamera::onIndicatorPressed(bool left)
{
    panTo(left ? m_leftTarget : m_rightTarget, 1);
}
