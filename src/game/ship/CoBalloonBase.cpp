/*
 * Waits for the director to report the build over, then plays the mount's "open" animation once,
 * waits for the animator to finish it, checks the two templates and the two child spots, and
 * raises the balloon with a spring tying it to the mount. Think drives this step by step, one step
 * per call: m_openPending marks the open not yet played, m_broken stops all further work after a
 * failure, and a non-null m_spring means the raise is done. Start must run before think, since it
 * resets these flags and registers the thinker.
 */
#include "ship/CoBalloonBase.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "core/AnimPlayParams.h"
#include "core/CoAnimator.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/GoTempl.h"
#include "effects/CoTileLineBetween.h"
#include "flow/CoDirector.h"
#include "physical/CoSpring.h"

namespace {
// Speed given to the one-shot "open" animation.
constexpr float kOpenSpeed = 0.3f;

// P in the frame of t, by dot products with its axes (not divided by their lengths).
Vec2 inFrameOf(const Mat3& t, const Vec2& p)
{
    // Example: t translated to (10,5) with unit axes and p=(12,5) gives (2,0); with axes (2,0) and
    // (0,2) it gives (4,0).
    float dx = p.m[0] - t.m[6];
    float dy = p.m[1] - t.m[7];
    return Vec2(dx * t.m[0] + dy * t.m[1], dx * t.m[3] + dy * t.m[4]);
}
} // namespace

HV_DEFINE_COMPONENT(CoBalloonBase)
{
    requireComponent("animator", &CoBalloonBase::m_animator);
    requireComponent("placement", &CoBalloonBase::m_placement);
    addProperty("springTempl", &CoBalloonBase::setSpringTempl);
    addProperty("balloonTempl", &CoBalloonBase::setBalloonTempl);
}

void CoBalloonBase::setSpringTempl(GoTempl* t)
{
    m_springTempl = t;
}

void CoBalloonBase::setBalloonTempl(GoTempl* t)
{
    m_balloonTempl = t;
}

void CoBalloonBase::start(int phase)
{
    m_spring = nullptr;
    m_balloon = nullptr;
    m_openPending = true;
    m_broken = false;
    registerThinker(2.0f);
}

void CoBalloonBase::think(float dt)
{
    // Until the build is over nothing happens, not even the checks of missing siblings.
    if (!CoDirector::isBuildOver(env()))
        return;
    if (m_spring || m_broken)
        return;
    // Names "placement" when only the animator is there, and "animator" in every other case, both
    // missing included.
    if (!m_animator || !m_placement) {
        // It could neither open nor place its balloon: said once, then it idles.
        reportError(formatString("Balloon mount %s has no %s", m_owner->templName(),
                                 m_animator ? "placement" : "animator"));
        m_broken = true;
        return;
    }
    // Playing the open animation takes a whole call, so the raise is checked on a later call at
    // the earliest.
    if (m_openPending) {
        StrongPtr<AnimPlayParams> open(new AnimPlayParams("open"));
        open->speed = kOpenSpeed;
        open->loopOverride = true;
        open->loop = false;
        m_animator->m_play(open.get());
        m_openPending = false;
        return;
    }
    // A current request means the open animation is still playing.
    if (m_animator->m_currentRequest())
        return;
    // Broken on a failed check, so canRaise reports at most once.
    if (!canRaise()) {
        m_broken = true;
        return;
    }
    raise();
}

bool CoBalloonBase::canRaise()
{
    // Checks run in order and only the first missing item is named.
    const char* missing = nullptr;
    if (!m_balloonTempl)
        missing = "balloonTempl";
    else if (!m_springTempl)
        missing = "springTempl";
    else if (!componentOf<CoPlacement>(m_owner->findChild("balloonSpot")))
        missing = "balloonSpot";
    else if (!componentOf<CoPlacement>(m_owner->findChild("springAttachSpot")))
        missing = "springAttachSpot";
    if (!missing)
        return true;
    reportError(formatString("Balloon mount %s has no %s", m_owner->templName(), missing));
    return false;
}

void CoBalloonBase::raise()
{
    // Both spots are read before anything is made, in the same parallaxed space as the mount's
    // placement used below.
    const Mat3 spot = componentOf<CoPlacement>(m_owner->findChild("balloonSpot"))->parallaxedTransform();
    const Vec2 attach = componentOf<CoPlacement>(m_owner->findChild("springAttachSpot"))->parallaxedTransform().translation();

    m_balloon = m_balloonTempl->instantiateChild(m_owner, false);
    if (!m_balloon) {
        m_broken = true;
        return;
    }
    if (auto* placement = m_balloon->getComponentOrWarn<CoPlacement>())
        placement->setTransform(spot);
    m_balloon->init();

    m_spring = m_springTempl->instantiateChild(m_owner, false);
    if (!m_spring) {
        // The balloon made above stays as it is; m_broken stops later calls from trying again.
        m_broken = true;
        return;
    }
    if (auto* spring = m_spring->getComponentOrWarn<CoSpring>()) {
        spring->setBody0(StrongPtr<GameObject>(m_owner));
        // Both ends take the same world point: once in the mount's frame, once in the spot's,
        // which is the balloon's starting frame, so the spring starts with its ends together.
        spring->setLocalAttach0(inFrameOf(m_placement->parallaxedTransform(), attach));
        spring->setBody1(m_balloon);
        spring->setLocalAttach1(inFrameOf(spot, attach));
    }
    if (auto* line = m_spring->getComponentOrWarn<CoTileLineBetween>()) {
        line->setGo0(m_owner);
        line->setGo1(m_balloon.get());
    }
    // Initialised only after both bodies and attach points are set.
    m_spring->init();
}
