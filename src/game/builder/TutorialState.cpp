/*
 * Gives every builder tutorial step the same tools: it makes, targets, anchors and clamps the
 * step's tutorial box, holds the builder's info box shown, and leaves by handing over to the
 * owning tutorial. Most helpers start from env(), which comes from m_owner, so they return null or
 * do nothing until the tutorial sets m_owner. The box is kept in m_box and reached through box(),
 * which yields null once the box object is killed. leave() kills the box and clears m_box, and
 * m_handedOver makes any later leave skip the hand-over. Lookups go through live(), so a killed
 * object reads as null.
 */
#include "builder/TutorialState.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "builder/CoBuilderLeftBar.h"
#include "builder/CoShipBuilder.h"
#include "builder/CoTutorial.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GameObject.h"
#include "core/GoTempl.h"
#include "flow/CoCamera.h"
#include "render/CoSpriteRender.h"
#include "ship/CoPiece.h"
#include "swf/CoSwfRender.h"
#include "ui/CoTutorialBox.h"

#include <algorithm>

namespace {

// The "ui" screen's design size.
constexpr float kScreenWidth = 1920.0f;
constexpr float kScreenHeight = 1080.0f;

} // namespace

// A step destroyed without leaving still releases its hold, but only while m_infoHeld still yields
// a builder.
TutorialState::~TutorialState()
{
    if (CoShipBuilder* b = m_infoHeld.get())
        b->holdInfo(false);
}

void TutorialState::holdInfoBox()
{
    CoShipBuilder* b = builder();
    // A hold is never taken twice, so the single holdInfo(true) matches the single holdInfo(false)
    // in leave or in the destructor.
    if (!b || m_infoHeld.get())
        return;
    b->holdInfo(true);
    m_infoHeld = WeakPtr<CoShipBuilder>(b);
}

Env* TutorialState::env() const
{
    return m_owner ? m_owner->env() : nullptr;
}

void TutorialState::showBox(const std::string& templPath, GameObject* target)
{
    Env* e = env();
    GoTempl* templ = e ? e->findTempl(templPath) : nullptr;
    if (!templ) {
        reportError(formatString("Cannot find tutorial box template %s", templPath));
        return;
    }
    // The box is made uninitialised so that its target is already in place when init runs.
    StrongPtr<GameObject> made = templ->instantiateChild(m_owner, false);
    if (!made)
        return;
    // The lookup reports a box template without its component; such a box gets no target.
    if (auto* tutorialBox = made->getComponentOrWarn<CoTutorialBox>())
        if (target)
            tutorialBox->addTarget(target);
    made->init();
    m_box = made;
}

CoTutorialBox* TutorialState::box() const
{
    // A killed box still held in m_box counts as no box, so every helper built on box() stops
    // acting on it.
    return m_box && !m_box->isDestroyed() ? componentOf<CoTutorialBox>(m_box.get()) : nullptr;
}

void TutorialState::addBoxTarget(GameObject* target)
{
    if (CoTutorialBox* b = box(); b && target)
        b->addTarget(target);
}

void TutorialState::anchorBox(GameObject* anchor, const std::string& anchorName, float anchorX, float anchorY,
                              float offsetX, float offsetY)
{
    CoTutorialBox* b = box();
    if (!b)
        return;
    if (!anchor) {
        reportError(formatString("Cannot find tutorial box anchor %s", anchorName));
        return;
    }
    b->anchorTo(anchor, anchorX, anchorY, offsetX, offsetY);
}

void TutorialState::anchorBoxTo(const std::string& anchorName, float anchorX, float anchorY, float offsetX,
                                float offsetY)
{
    anchorBox(anchorObject(anchorName), anchorName, anchorX, anchorY, offsetX, offsetY);
}

void TutorialState::hangFrom(GameObject* piece, float anchorX, float anchorY, const Vec2& offset)
{
    CoTutorialBox* b = box();
    // A killed piece leaves the box where it last stood.
    if (!b || !live(piece))
        return;
    b->anchorTo(piece, anchorX, anchorY, offset.m[0], offset.m[1]);
    keepBoxOnScreen();
}

void TutorialState::keepBoxOnScreen()
{
    CoTutorialBox* b = box();
    CoPlacement* placement = m_box ? m_box->getPlacement() : nullptr;
    if (!b || !placement)
        return;
    auto* bar = componentOf<CoBuilderLeftBar>(leftBar());
    const Rect drawn = bar ? bar->drawnBounds() : Rect();
    // reach is how far the box's drawn extent goes past its position and size, so each bound keeps
    // the whole outline visible. For example, with a reach of 12 and a width of 400, x stays
    // between the bar's right edge plus 12 and 1508.
    const float reach = b->m_margin + CoTutorialBox::kOutline;
    // Without a left bar, or with an empty drawn box, the left bound is measured from the screen
    // edge.
    const float left = (drawn.isEmpty() ? 0.0f : drawn.x1) + reach;
    const float right = kScreenWidth - b->m_width - reach;
    const float bottom = kScreenHeight - b->m_height - reach;
    const Vec2 at = goPosition(m_box.get());
    // std::max keeps each upper bound at or above its lower bound. A box too big for the room left
    // is pinned to the left or top bound, and std::clamp never gets an inverted range.
    const Vec2 kept(std::clamp(at.m[0], left, std::max(left, right)), std::clamp(at.m[1], reach, std::max(reach, bottom)));
    // The transform is set only on a change, so a box that already fits does not fire
    // m_transformChanged on every pass.
    if (kept != at)
        placement->setTransform(makeTranslation(kept));
}

void TutorialState::retarget(GameObject* target)
{
    CoTutorialBox* b = box();
    // A box already aimed at only this target is left alone, so calling this every pass does not
    // clear and re-add its target.
    if (!b || !target || (b->m_targets.size() == 1 && b->m_targets[0].get() == target))
        return;
    b->m_targets.clear();
    b->addTarget(target);
}

void TutorialState::exit(bool advance)
{
    leave(advance, next());
}

void TutorialState::leave(bool advance, StrongPtr<TutorialState> next)
{
    // The hold is released on every leave, advancing or not.
    if (CoShipBuilder* b = m_infoHeld.get())
        b->holdInfo(false);
    m_infoHeld = WeakPtr<CoShipBuilder>();
    if (m_box) {
        m_box->kill();
        // A last step keeps being updated: it must not kill the same box again.
        m_box = nullptr;
    }
    // Only an advancing leave hands over, and only once per step. A last step that is updated on
    // hands its null next to the tutorial a single time.
    if (!advance || !m_owner || m_handedOver)
        return;
    m_handedOver = true;
    if (auto* tutorial = m_owner->getComponentOrWarn<CoTutorial>())
        tutorial->handOver(next);
}

CoShipBuilder* TutorialState::builder() const
{
    Env* e = env();
    return e ? CoShipBuilder::find(e) : nullptr;
}

GameObject* TutorialState::leftBar() const
{
    Env* e = env();
    return e ? e->findGoWithComponent("builderLeftBar") : nullptr;
}

GameObject* TutorialState::belowLeftBar(const std::string& name) const
{
    GameObject* bar = leftBar();
    return bar ? live(bar->findDescendant(name)) : nullptr;
}

GameObject* TutorialState::anchorObject(const std::string& name) const
{
    GameObject* bar = leftBar();
    // The search starts from the bar's parent, so it reaches the bar's siblings as well as the
    // objects below the bar.
    return bar && bar->m_parent ? live(bar->m_parent->findDescendant(name)) : nullptr;
}

GameObject* TutorialState::rightIndicator() const
{
    Env* e = env();
    CoCamera* camera = e ? CoCamera::find(e) : nullptr;
    return camera ? live(camera->m_rightIndicator.get()) : nullptr;
}

GameObject* TutorialState::playerShip() const
{
    Env* e = env();
    return e ? live(e->findGo("/activeLevel/ship")) : nullptr;
}

bool TutorialState::hasWeldedGun(GameObject* ship)
{
    if (!ship)
        return false;
    std::vector<GameObject*> guns;
    // Every object below the ship with a "gun" component is gathered. The first one whose owning
    // piece is both attached and holding a weld ends the search.
    ship->collectWithComponent("gun", guns);
    for (GameObject* gun : guns)
        if (CoPiece* piece = CoPiece::owning(gun); piece && piece->isAttached() && piece->holdsWeld())
            return true;
    return false;
}

GameObject* TutorialState::live(GameObject* go)
{
    return go && !go->isDestroyed() ? go : nullptr;
}

GameObject* TutorialState::drawnAt(GameObject* point)
{
    // A point without a parent has no siblings to look through, so it is its own answer.
    if (!point || !point->m_parent)
        return point;
    const Vec2 at = goPosition(point);
    for (const StrongPtr<GameObject>& child : point->m_parent->m_children) {
        GameObject* go = live(child.get());
        // Only shown, placed siblings other than the point itself are candidates, and only those
        // drawn by a SWF or sprite renderer.
        if (!go || go == point || !go->m_active || !go->getPlacement())
            continue;
        if (!go->hasComponent(CoSwfRender::elementName()) && !go->hasComponent(CoSpriteRender::elementName()))
            continue;
        // Being within 1 design unit counts as standing on the point, which allows for float
        // drift. For example, a sprite at (100.4, 50.6) lies 0.72 from a point at (100, 50) and
        // matches. The first match in child order wins.
        if (length(goPosition(go) - at) <= 1.0f)
            return go;
    }
    return point;
}

void TutorialState::reportMissingTarget(const std::string& name)
{
    reportError(formatString("Cannot find tutorial target %s", name));
}
