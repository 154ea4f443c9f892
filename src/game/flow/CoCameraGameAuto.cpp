#include "flow/CoCameraGameAuto.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "base/Log.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "flow/CoCamera.h"
#include "flow/CoDirector.h"
#include "flow/CoLevelLogic.h"
#include "physical/CoShapeSource.h"
#include "physical/Shape.h"
#include "render/CoTextRender.h"
#include "render/WoGraphical.h"
#include "ship/CoPiece.h"
#include "ship/CoTeamOwned.h"
#include "weapons/CoGunManager.h"

#include <algorithm>
#include <vector>

namespace {
const char* const kArrowTempl = "/templs/ship/enemyIndicator/arrow";
const char* const kBalloon = "balloon";
} // namespace

HV_DEFINE_COMPONENT(CoCameraGameAuto)
{
    // The battle's framing steps back for it.
    m_addToTypeList = true;
}

CoCameraGameAuto::~CoCameraGameAuto() = default;

void CoCameraGameAuto::start(int)
{
    registerThinker(1.0f);
    m_firstThink = true;
}

Rect CoCameraGameAuto::shipBounds(GameObject* ship)
{
    Rect bounds = Rect::empty();
    if (!ship)
        return bounds;
    Env* e = ship->env();
    const float now = e ? e->m_time : 0.0f;
    auto merge = [&bounds](GameObject* go) {
        auto* source = componentOf<CoShapeSource>(go);
        CoPlacement* placement = go->getPlacement();
        if (source && source->shape() && placement)
            bounds = bounds.merged(source->shape()->bounds(placement->parallaxedTransform()));
    };
    std::vector<GameObject*> pieces;
    ship->collectWithComponent(CoPiece::elementName(), pieces);
    for (GameObject* go : pieces) {
        if (!go || go->isDestroyed())
            continue;
        auto* piece = componentOf<CoPiece>(go);
        if (!piece || !componentOf<CoShapeSource>(go))
            continue;
        if (!piece->m_attached && now - piece->m_detachTime > kDetachedSeconds)
            continue;
        merge(go);
        // A balloon is no piece: it flies on its rope high above its mount, which holds it.
        std::vector<GameObject*> balloons;
        go->collectWithComponent(kBalloon, balloons);
        for (GameObject* balloon : balloons)
            if (balloon->findAncestorWithComponent(CoPiece::elementName()) == go)
                merge(balloon);
    }
    return bounds;
}

void CoCameraGameAuto::showArrow()
{
    if (m_arrow)
        return;
    Env* e = env();
    GoTempl* templ = e ? e->findTempl(kArrowTempl) : nullptr;
    if (!templ) {
        // Once: the think asks again every frame.
        if (!m_arrowTemplMissing)
            reportError(formatString("Missing template %s", kArrowTempl));
        m_arrowTemplMissing = true;
        return;
    }
    m_arrow = templ->instantiateChild(m_owner, true);
}

void CoCameraGameAuto::hideArrow()
{
    if (m_arrow && !m_arrow->isDestroyed())
        m_arrow->kill();
    m_arrow = nullptr;
}

void CoCameraGameAuto::think(float)
{
    Env* e = env();
    // A level with a director is framed here only while its battle runs: the intro pans and the
    // builder move the camera themselves.
    if (CoDirector* director = CoDirector::find(e); director && !director->m_battleRunning)
        return;
    // Without a camera there is nothing to steer.
    CoCamera* cam = CoCamera::find(e);
    if (!cam || cam->m_userMoving)
        return;

    GameObject* player = nullptr;
    for (const StrongPtr<GameObject>& go : e->gosWithComponent("ship")) {
        if (go && CoTeamOwned::teamOf(go.get()) == 0) {
            player = go.get();
            break;
        }
    }
    const Rect pb = player ? shipBounds(player) : Rect::empty();
    if (!pb.isEmpty())
        m_playerBox = pb;
    auto* guns = player ? player->getComponentOrWarn<CoGunManager>() : nullptr;
    GameObject* target = guns ? guns->m_target.get() : nullptr;
    // A target under no ship gives nothing to frame.
    GameObject* enemy = target ? target->findAncestorWithComponent("ship") : nullptr;
    if (enemy)
        m_enemy = enemy;
    if (CoLevelLogic* logic = CoLevelLogic::find(e); logic && logic->m_battleOver) {
        frameBattleEnd(cam, e->getWoGraphical("default"));
        return;
    }
    if (!player || !enemy)
        return;
    const Rect eb = shipBounds(enemy);
    if (!eb.isEmpty())
        m_enemyBox = eb;
    // A ship with no piece left to count has no place to frame or to measure to.
    if (pb.isEmpty() || eb.isEmpty())
        return;

    WoGraphical* world = e->getWoGraphical("default");
    const float w = world->viewSize().m[0] * kViewScale * 0.5f;
    const Vec2 c = pb.merged(eb).center();
    Vec2 p;
    if (eb.x0 > pb.x0) {
        const float v = pb.x0 - kMargin + w;
        p = v > c.m[0] ? c : Vec2(v, pb.center().m[1]);
    } else {
        const float v = pb.x1 + kMargin - w;
        p = v < c.m[0] ? c : Vec2(v, pb.center().m[1]);
    }

    const float cx = world->m_center.m[0];
    bool shown = true;
    Vec2 arrowAt;
    float d = 0;
    if (eb.x0 > cx + w) {
        arrowAt = Vec2(cx + w, eb.center().m[1]);
    } else if (eb.x1 < cx - w) {
        arrowAt = Vec2(cx - w + kLeftArrowInset, eb.center().m[1]);
    } else {
        shown = false;
    }
    // The target's distance from the player's ship, as the builder's indicators tell it: from the
    // edge of the view it would be half of that or less, however far the ships stand apart.
    d = eb.gapX(pb) * kMetresPerUnit;
    if (shown) {
        showArrow();
        if (m_arrow) {
            if (CoPlacement* placement = m_arrow->getPlacement())
                placement->setTransform(makeTranslation(world->toSpace("ui", arrowAt)));
            if (GameObject* label = m_arrow->findChild("textLabel"))
                if (auto* text = label->getComponentOrWarn<CoTextRender>())
                    text->setText(formatString("%dm", int(d)));
        }
    } else {
        hideArrow();
    }

    // The zoom comes from the framing through the camera; a zoom written here would only mislead
    // what reads the render world before the camera thinks (the first frame of a drag).
    cam->setTargetRect(framing(pb.merged(eb), p, world->viewSize()), 2);
    if (m_firstThink) {
        m_firstThink = false;
        world->m_center = p;
    }
    // Once a second, the view drawn last and the two ships' boxes (design units, y down): the log
    // tells how the battle was framed without judging pixels.
    if (e->m_time >= m_nextLogTime) {
        m_nextLogTime = e->m_time + 1.0f;
        const Rect v = CoCamera::viewRect(world->m_center, world->viewSize(), world->m_zoom);
        logFormat("camera", "framed view %.0f %.0f %.0f %.0f player %.0f %.0f %.0f %.0f target %.0f %.0f %.0f %.0f",
                  v.x0, v.y0, v.x1, v.y1, pb.x0, pb.y0, pb.x1, pb.y1, eb.x0, eb.y0, eb.x1, eb.y1);
    }
}

Rect CoCameraGameAuto::framing(const Rect& ships, const Vec2& centre, const Vec2& viewSize)
{
    const Rect fitted = CoCamera::fitToView(
        Rect(ships.x0 - kFramingMargin, ships.y0 - kFramingMargin, ships.x1 + kFramingMargin,
             ships.y1 + kFramingMargin),
        viewSize);
    // Never wider than the framing zoom's view, the one the centre and the arrow are worked out for.
    const Rect widest = CoCamera::viewRect(centre, viewSize, kZoom);
    if (fitted.width() > widest.width())
        return widest;
    const Vec2 half(fitted.width() * 0.5f, fitted.height() * 0.5f);
    return Rect(centre.m[0] - half.m[0], centre.m[1] - half.m[1], centre.m[0] + half.m[0], centre.m[1] + half.m[1]);
}

void CoCameraGameAuto::frameBattleEnd(CoCamera* cam, WoGraphical* world)
{
    Env* e = env();
    // The ship the guns last aimed at, or, when they never aimed, the first ship of another team.
    if (!m_enemy || m_enemy->isDestroyed()) {
        m_enemy = nullptr;
        for (const StrongPtr<GameObject>& go : e->gosWithComponent("ship"))
            if (go && !go->isDestroyed() && CoTeamOwned::teamOf(go.get()) != 0) {
                m_enemy = go;
                break;
            }
    }
    const Rect eb = shipBounds(m_enemy.get());
    if (!eb.isEmpty())
        m_enemyBox = eb;
    // A ship whose pieces have all come loose is framed where it last stood together.
    const Rect both = m_playerBox.merged(m_enemyBox);
    if (both.isEmpty())
        return;
    hideArrow();
    cam->setTargetRect(CoCamera::fitToView(Rect(both.x0 - kMargin, both.y0 - kMargin, both.x1 + kMargin,
                                                 both.y1 + kMargin),
                                            world->viewSize()),
                       2);
    if (e->m_time >= m_nextLogTime) {
        m_nextLogTime = e->m_time + 1.0f;
        const Rect v = CoCamera::viewRect(world->m_center, world->viewSize(), world->m_zoom);
        logFormat("camera", "end view %.0f %.0f %.0f %.0f player %.0f %.0f %.0f %.0f target %.0f %.0f %.0f %.0f", v.x0,
                  v.y0, v.x1, v.y1, m_playerBox.x0, m_playerBox.y0, m_playerBox.x1, m_playerBox.y1, m_enemyBox.x0,
                  m_enemyBox.y0, m_enemyBox.x1, m_enemyBox.y1);
    }
}
