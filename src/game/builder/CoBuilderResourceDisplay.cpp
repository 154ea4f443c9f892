/*
 * Animates a dial, four rolling digits and a row of gun bulbs from the builder ship's material and
 * gun use. think retries setup until the builder has a live ship. setup stores that ship, measures
 * the dial's range from its attach points, draws tier sectors behind the dial, creates the bulbs
 * and finds the digits. From then on, each pass springs the arm towards the used share of the
 * player's maximum material, rolls the digits forward to the total, relights bulbs for the earned
 * tier and logs what changed. A null m_ship keeps every update step from running.
 */
#include "builder/CoBuilderResourceDisplay.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "base/Log.h"
#include "builder/CoShipBuilder.h"
#include "core/AnimPlayParams.h"
#include "core/CoAnimator.h"
#include "core/CoPlacement.h"
#include "core/CoTransformAttach.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoLevelLogic.h"
#include "flow/CoPlayerData.h"
#include "physical/CoShapeSource.h"
#include "physical/ShapePoly.h"
#include "render/CoRenderLayer.h"
#include "ship/CoResourceManager.h"

#include <cmath>
#include <limits>

// These are templates for the children that setup makes. One left unset is reported by makeChild
// once per key, and the three sector fills share the key "sector template".
HV_DEFINE_COMPONENT(CoBuilderResourceDisplay)
{
    addProperty("templBulb", &CoBuilderResourceDisplay::setTemplBulb);
    addProperty("templBulbFx", &CoBuilderResourceDisplay::setTemplBulbFx);
    addProperty("templGunTierHint", &CoBuilderResourceDisplay::setTemplGunTierHint);
    addProperty("templFillBronze", &CoBuilderResourceDisplay::setTemplFillBronze);
    addProperty("templFillSilver", &CoBuilderResourceDisplay::setTemplFillSilver);
    addProperty("templFillGold", &CoBuilderResourceDisplay::setTemplFillGold);
}

namespace {

constexpr float kTwoPi = 6.283185f;
constexpr float kArcStep = 0.034906585f; // two degrees
// Radians added before the dial's minimum, and after its maximum for the bronze sector, so the
// sectors reach a little past the arm's sweep.
constexpr float kSectorMargin = 0.02f;
// With damping 8 = 2·sqrt(16) the arm's spring is critically damped: it closes on its target
// without swinging past it, as long as frame steps stay small.
constexpr float kStiffness = 16;
constexpr float kDamping = 8;

// Animation names by tier as updateBulbs computes it: 0 bronze, 1 silver, 2 gold.
const char* const kTierNames[] = {"bronze", "silver", "gold"};

// Requests one animation. loopOverride makes the loop flag given here apply in place of the
// animation's own, and an object without an animator is skipped.
void play(GameObject* go, const std::string& name, bool interrupt, bool loop, float speed = 1, bool reverse = false)
{
    auto* animator = go ? go->getComponentOrWarn<CoAnimator>() : nullptr;
    if (!animator)
        return;
    StrongPtr<AnimPlayParams> request(new AnimPlayParams(name));
    request->interrupt = interrupt;
    request->loop = loop;
    request->loopOverride = true;
    request->speed = speed;
    request->reverse = reverse;
    animator->m_play(request.get());
}

// Null for a missing or destroyed ship; each caller then counts 0 used.
CoResourceManager* resourcesOf(GameObject* ship)
{
    return ship && !ship->isDestroyed() ? componentOf<CoResourceManager>(ship) : nullptr;
}

// Null without level logic; the callers then fall back to thresholds and tiers of 0.
CoLevelInfo* levelInfo(Env* env)
{
    CoLevelLogic* logic = CoLevelLogic::find(env);
    return logic ? componentOf<CoLevelInfo>(logic->levelInfo()) : nullptr;
}

// Only the space name is copied, so the child draws in its parent's render world; its transform is
// set by the caller or by an attachment.
void placeIn(GameObject* go, GameObject* parent)
{
    CoPlacement* own = componentOf<CoPlacement>(go);
    CoPlacement* from = componentOf<CoPlacement>(parent);
    if (own && from)
        own->m_spaceName = from->m_spaceName;
}

} // namespace

// Reports a data fault at most once per key over the component's life.
void CoBuilderResourceDisplay::reportOnce(const std::string& key, const std::string& message)
{
    if (m_reported.insert(key).second)
        reportError(message);
}

// The child comes back without init, so each caller can set its shape, layer, attachment or
// transform first and then call init itself.
StrongPtr<GameObject> CoBuilderResourceDisplay::makeChild(GoTempl* templ, const char* property, GameObject* parent)
{
    if (!templ) {
        reportOnce(property, formatString("Resource display %s has no %s", m_owner->templName(), property));
        return StrongPtr<GameObject>();
    }
    StrongPtr<GameObject> go = templ->instantiateChild(parent, false);
    if (go)
        placeIn(go.get(), parent);
    return go;
}

void CoBuilderResourceDisplay::start(int)
{
    registerThinker(2.0f);
}

// Lets go of the ship, player data and dial arm it holds.
void CoBuilderResourceDisplay::onKill()
{
    m_ship = nullptr;
    m_playerData = nullptr;
    m_dialArm = nullptr;
}

// setup runs on every pass until the builder has a live ship. tellShown goes last so its count of
// lit bulbs includes this pass's changes.
void CoBuilderResourceDisplay::think(float dt)
{
    if (!m_ship)
        setup();
    if (!m_ship)
        return;
    updateDial(dt);
    updateDigits();
    updateBulbs();
    tellShown();
}

// Logs only when the material total or the number of lit bulbs differs from the last logged pair.
// For example, 12 material with 2 lit logs once and stays quiet until either number moves.
void CoBuilderResourceDisplay::tellShown()
{
    CoResourceManager* resources = resourcesOf(m_ship.get());
    const int material = resources ? resources->materialUsed() : 0;
    int lit = 0;
    for (const BulbState& s : m_bulbs)
        lit += s.lit ? 1 : 0;
    if (material == m_toldMaterial && lit == m_toldLit)
        return;
    m_toldMaterial = material;
    m_toldLit = lit;
    logFormat("builder", "shows material %d and %d of %d gun bulbs lit", material, lit, int(m_bulbs.size()));
}

// m_playerData is taken even when no ship exists yet. m_ship then stays null, so the next think
// calls setup again.
void CoBuilderResourceDisplay::setup()
{
    Env* e = env();
    m_playerData = CoPlayerData::get(e);
    CoShipBuilder* builder = CoShipBuilder::find(e);
    GameObject* ship = builder ? builder->m_ship.get() : nullptr;
    if (!ship || ship->isDestroyed())
        return;
    m_ship = ship;

    m_dialArm = m_owner->findChild("dialArm");
    GameObject* minGo = m_owner->findChild("attachDialArmMin");
    GameObject* maxGo = m_owner->findChild("attachDialArmMax");
    // A missing part is reported once, and setup goes on with the others.
    for (auto [go, name] : {std::pair<GameObject*, const char*>{m_dialArm.get(), "dialArm"},
                            {minGo, "attachDialArmMin"},
                            {maxGo, "attachDialArmMax"}})
        if (!go)
            reportOnce(name, formatString("Resource display %s has no \"%s\"", m_owner->templName(), name));
    const Vec2 c = goPosition(m_dialArm.get());
    const Vec2 vMin = goPosition(minGo) - c;
    const Vec2 vMax = goPosition(maxGo) - c;
    // atan2 gives angles in (-π, π]. Example: with the minimum at 150° (2.618) and the maximum at
    // 30° (0.524), the minimum becomes -3.665, so the arm sweeps 240° upward from -210° to 30°.
    m_dialMin = std::atan2(vMin.m[1], vMin.m[0]);
    m_dialMax = std::atan2(vMax.m[1], vMax.m[0]);
    // The arm always turns from the minimum towards larger angles.
    if (m_dialMin > m_dialMax)
        m_dialMin -= kTwoPi;
    m_dialAngle = m_dialMin;
    const float r = length(vMin);

    // Limits are refreshed before the maximum is read; w turns a material amount into its share of
    // that maximum.
    auto* data = componentOf<CoPlayerData>(m_playerData.get());
    if (data)
        data->refreshLevelLimits();
    const float maxMaterial = data ? float(data->getMaxMaterial()) : 0.0f;
    CoLevelInfo* info = levelInfo(e);
    const float silver = info ? float(info->m_silverMaterial) : 0.0f;
    const float gold = info ? float(info->m_goldMaterial) : 0.0f;
    const float w = 1.0f / maxMaterial;
    if (GameObject* background = m_owner->findDescendant("dialBackground")) {
        // All three sectors start kSectorMargin before the minimum. Bronze spans the whole sweep
        // plus the margin, while silver and gold end at their threshold's share of the sweep.
        // Example: with maximum 100 and silver 60 on the sweep above, silver ends at -3.665 +
        // 0.6·4.189 ≈ -1.152.
        makeFill(m_templFillBronze.get(), background, c, r, m_dialMin - kSectorMargin, m_dialMax + kSectorMargin);
        makeFill(m_templFillSilver.get(), background, c, r, m_dialMin - kSectorMargin,
                 m_dialMin * (1 - w * silver) + w * silver * m_dialMax);
        makeFill(m_templFillGold.get(), background, c, r, m_dialMin - kSectorMargin,
                 m_dialMin * (1 - w * gold) + w * gold * m_dialMax);
    } else {
        reportOnce("dialBackground",
                   formatString("Resource display %s has no \"dialBackground\"", m_owner->templName()));
    }

    // number0 is the ones digit and number3 the thousands; each starts out counted as showing 0.
    createBulbs();
    for (int k = 0; k < 4; ++k) {
        m_digits[k].digitGo = m_owner->findChild(formatString("number%d", k));
        m_digits[k].shown = 0;
        if (!m_digits[k].digitGo)
            reportOnce("number", formatString("Resource display %s has no \"number%d\"", m_owner->templName(), k));
    }
}

void CoBuilderResourceDisplay::makeFill(GoTempl* templ, GameObject* parent, const Vec2& c, float r, float a0, float a1)
{
    // Thresholds over a maximum material of 0 give end angles that are no numbers or infinite,
    // and large ones would give an arc of many turns: a sector covers at most one full turn.
    if (std::isnan(a1) || a1 == -std::numeric_limits<float>::infinity())
        a1 = a0;
    if (a1 > a0 + kTwoPi)
        a1 = a0 + kTwoPi;
    // The sector is a fan: the centre, then a point every two degrees from a0 while below a1, then
    // a1 itself. Example: a0 0 and a1 0.1 give the centre and points at 0, 0.035, 0.070 and 0.1.
    StrongPtr<ShapePoly> poly(new ShapePoly);
    ShapePoly::Ring ring;
    ring.push_back(c);
    for (float a = a0; a < a1; a += kArcStep)
        ring.push_back(c + Vec2(std::cos(a), std::sin(a)) * r);
    ring.push_back(c + Vec2(std::cos(a1), std::sin(a1)) * r);
    poly->m_rings.push_back(ring);
    poly->recalc();

    StrongPtr<GameObject> fill = makeChild(templ, "sector template", parent);
    if (!fill)
        return;
    if (auto* source = fill->getComponentOrWarn<CoShapeSource>())
        source->setShape(poly);
    if (auto* layer = fill->getComponentOrWarn<CoRenderLayer>())
        layer->setLayer(-1);
    fill->init();
}

// Makes one bulb per gun the player may place, as long as children attachBulb00, attachBulb01 and
// so on exist in an unbroken run. Each bulb and its tier hint are children of the display that
// follow it with that attach point's offset. A missing bulb template stops the row, while a
// missing hint only leaves that bulb without one.
void CoBuilderResourceDisplay::createBulbs()
{
    auto* data = componentOf<CoPlayerData>(m_playerData.get());
    if (data)
        data->refreshLevelLimits();
    const int n = data ? data->getMaxGuns() : 0;
    CoLevelInfo* info = levelInfo(env());
    for (int i = 0; i < n; ++i) {
        GameObject* attach = m_owner->findChild(formatString("attachBulb%02d", i));
        // Later slots get no bulb.
        if (!attach)
            break;
        auto* attachPoint = attach->getComponentOrWarn<CoTransformAttach>();
        const Mat3 offset = attachPoint ? attachPoint->m_offset : Mat3::identity();
        StrongPtr<GameObject> bulb = makeChild(m_templBulb.get(), "templBulb", m_owner);
        if (!bulb)
            return;
        if (auto* follow = bulb->getComponentOrWarn<CoTransformAttach>()) {
            follow->setTargetGo(StrongPtr<GameObject>(m_owner));
            follow->setOffset(offset);
        }
        bulb->init();
        // Recorded unlit at tier 0; updateBulbs lights it once the gun count reaches it.
        m_bulbs.push_back({0, false, bulb.get()});
        play(bulb.get(), "off", true, false);

        StrongPtr<GameObject> hint = makeChild(m_templGunTierHint.get(), "templGunTierHint", m_owner);
        if (!hint)
            continue;
        if (auto* follow = hint->getComponentOrWarn<CoTransformAttach>()) {
            follow->setTargetGo(StrongPtr<GameObject>(m_owner));
            follow->setOffset(offset);
        }
        // Just behind its bulb.
        if (auto* layer = hint->getComponentOrWarn<CoRenderLayer>()) {
            layer->setLayerParent(bulb.get());
            layer->setLayer(-1);
        }
        hint->init();
        // The hint loops the animation named by the number gunTier gives for i + 1 guns, or "0"
        // without level info.
        play(hint.get(), formatString("%d", info ? info->gunTier(i + 1) : 0), true, true);
    }
}

void CoBuilderResourceDisplay::updateDial(float dt)
{
    CoResourceManager* resources = resourcesOf(m_ship.get());
    auto* data = componentOf<CoPlayerData>(m_playerData.get());
    const float used = resources ? float(resources->materialUsed()) : 0.0f;
    const float maxMaterial = data ? float(data->getMaxMaterial()) : 0.0f;
    // Example: 30 used of 120 gives f = 0.25 and a target a quarter of the way from m_dialMin to
    // m_dialMax. Use above the maximum pins the arm at its end.
    float f = used / maxMaterial;
    // A maximum of 0 gives a full dial.
    if (!(f < 1))
        f = 1;
    if (!(f > 0))
        f = 0;
    const float target = m_dialMin * (1 - f) + m_dialMax * f;
    // The speed is updated before the angle, so the angle moves with this pass's new speed.
    m_dialSpeed += ((target - m_dialAngle) * kStiffness - m_dialSpeed * kDamping) * dt;
    m_dialAngle += m_dialSpeed * dt;

    CoPlacement* placement = componentOf<CoPlacement>(m_dialArm.get());
    if (!placement)
        return;
    // The two axis lengths are measured before setRotation and multiplied back after it, so the
    // arm keeps its scale while its angle follows m_dialAngle.
    Mat3 m = placement->parallaxedTransform();
    const float sx = length(Vec2(m.m[0], m.m[1]));
    const float sy = length(Vec2(m.m[3], m.m[4]));
    m.setRotation(m_dialAngle);
    placement->setTransform(m * makeScale(sx, sy));
}

void CoBuilderResourceDisplay::updateDigits()
{
    CoResourceManager* resources = resourcesOf(m_ship.get());
    int v = resources ? resources->materialUsed() : 0;
    // Digits are filled least significant first: 1234 shows 4 on number0 up to 1 on number3. Above
    // 9999 only the last four digits show.
    for (DigitState& digit : m_digits) {
        rollDigit(digit, v % 10);
        v /= 10;
    }
}

void CoBuilderResourceDisplay::rollDigit(DigitState& digit, int target)
{
    // A negative total has no digits to roll to.
    if (digit.shown == target || target < 0 || target > 9)
        return;
    // Digits only roll forward, through every digit between. Example: going from 8 to 2 plays 9,
    // 0, 1 and 2; only the first request interrupts the digit's current animation.
    digit.shown = (digit.shown + 1) % 10;
    play(digit.digitGo, formatString("%d", digit.shown), true, false);
    while (digit.shown != target) {
        digit.shown = (digit.shown + 1) % 10;
        play(digit.digitGo, formatString("%d", digit.shown), false, false);
    }
}

void CoBuilderResourceDisplay::updateBulbs()
{
    auto* data = componentOf<CoPlayerData>(m_playerData.get());
    const int n = data ? data->getMaxGuns() : 0;
    CoResourceManager* resources = resourcesOf(m_ship.get());
    const int g = resources ? resources->gunsUsed() : 0;
    CoLevelInfo* info = levelInfo(env());
    const int goldGun = info ? info->m_goldGun : 0;
    const int silverGun = info ? info->m_silverGun : 0;
    // All placed guns share one tier: gold while the count is at most m_goldGun, else silver while
    // at most m_silverGun, else bronze. Example: goldGun 2 and silverGun 4 with 3 guns give
    // silver.
    const int t = g <= goldGun ? 2 : g <= silverGun ? 1 : 0;
    // Bulbs past the player's gun limit, or past those created, are left alone.
    for (size_t i = 0; int(i) < n && i < m_bulbs.size(); ++i) {
        BulbState& s = m_bulbs[i];
        // The first g bulbs are lit. A lit bulb that changes tier plays its old tier backwards at
        // double speed, then the new one, and each bulb lit or changed gets an effect at its
        // position. Example: going from 2 guns (gold) to 3 (silver) changes bulbs 0 and 1 and
        // lights bulb 2, making three effects.
        if (int(i) < g) {
            if (s.lit && s.tier == t)
                continue;
            if (s.lit) {
                play(s.bulbGo, kTierNames[s.tier], true, false, 2, true);
                play(s.bulbGo, kTierNames[t], false, false, 2);
            } else {
                play(s.bulbGo, kTierNames[t], true, false);
            }
            s.tier = t;
            s.lit = true;
            StrongPtr<GameObject> fx = makeChild(m_templBulbFx.get(), "templBulbFx", s.bulbGo);
            if (fx) {
                if (auto* placement = componentOf<CoPlacement>(fx.get()))
                    placement->setTransform(makeTranslation(goPosition(s.bulbGo)));
                fx->init();
            }
        } else if (s.lit) {
            // A bulb past the count goes out by playing its tier backwards at double speed.
            play(s.bulbGo, kTierNames[s.tier], true, false, 2, true);
            s.lit = false;
        }
    }
}
