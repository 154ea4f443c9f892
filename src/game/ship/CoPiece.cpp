/*
 * Runs a ship piece in battle and in the builder. At start the piece joins its ship, listens for
 * its removal from the ship, for its health's death and for ground contacts. think then thaws the
 * ice, crushes a loose piece against the pieces it touches, fades the hit flash and keeps the ice
 * blocks in step with the ice. Each piece keeps a list of its welds, which is walked depth first
 * to find welded groups. Any change to welds or attachment makes the physics ask mayTouch again;
 * this file installs it as the pair filter during static initialization.
 */
#include "ship/CoPiece.h"

#include "base/Log.h"
#include "core/CoPlacement.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "core/BitCollection.h"
#include "physical/CoBody.h"
#include "physical/CollisionCallback.h"
#include "physical/CoShapeSource.h"
#include "physical/WoPhysical.h"
#include "platform/Sound.h"
#include "render/CoRenderLayer.h"
#include "ship/CoBuilderSaveable.h"
#include "ship/CoHealth.h"
#include "ship/CoShip.h"
#include "ship/CoWeld.h"
#include "core/ComponentOf.h"
#include "flow/CoCamera.h"
#include "physical/CoDebrisManager.h"
#include "ship/FixedTempl.h"
#include "swf/CoSwfRender.h"
#include "os/Random.h"
#include "phPhysics.h"

#include <climits>
#include <cmath>

#include <algorithm>

namespace {

// This runs during static initialization of this file, before any piece exists; the flag only
// gives the lambda a place to run.
const bool s_piecePairFilterRegistered = [] {
    WoPhysical::setFixturePairFilter(&CoPiece::mayTouch);
    return true;
}();

} // namespace

HV_DEFINE_COMPONENT(CoPiece)
{
    m_addToTypeList = true;
    requireComponent("placement", &CoPiece::m_placement);
    requireComponent("builderSaveable", &CoPiece::m_builderSaveable);
    requireComponent("renderLayer", &CoPiece::m_renderLayer);
    requireComponent("health", &CoPiece::m_health);
    requireComponent("body", &CoPiece::m_body);
    requireComponent("shapeSource", &CoPiece::m_shapeSource);
    addProperty("crushEffectTempl", &CoPiece::setCrushEffectTempl);
    addProperty("deathEffectTempl", &CoPiece::setDeathEffectTempl);
    addProperty("debrisTempl", &CoPiece::setDebrisTempl);
    addProperty("fixedLayer", &CoPiece::m_fixedLayer);
    addProperty("materialEnabled", &CoPiece::m_materialEnabled);
    addProperty("costMaterial", &CoPiece::m_costMaterial);
    addProperty("costGun", &CoPiece::m_costGun);
    addProperty("cloneable", &CoPiece::m_cloneable);
    addProperty("crushDps", &CoPiece::m_crushDps);
    addProperty("thawRate", &CoPiece::m_thawRate);
    addProperty("freezeLevel", &CoPiece::m_freezeLevel);
    addProperty("ringMenuLabel", &CoPiece::m_ringMenuLabel);
    addProperty("ringMenuIcon", &CoPiece::setRingMenuIcon);
}

CoPiece::CoPiece() : m_disconnectedEvent(new Event) {}

float& CoTemplCoPiece::inheritedFloat(const std::string& name)
{
    // Searches the "piece" templates that collectCoTempls gathers, in the order it fills the list,
    // and returns a reference into the first one that sets the name. With none, or without a
    // GoTempl, it returns the own value.
    if (!isSet(name) && m_goTempl) {
        std::vector<CoTemplCoPiece*> inherited;
        m_goTempl->collectCoTempls<CoTemplCoPiece>(CoPiece::elementName(), inherited);
        for (CoTemplCoPiece* t : inherited)
            if (t->isSet(name))
                if (float* v = t->value<float>(name))
                    return *v;
    }
    float* own = value<float>(name);
    // The class declares both costs as floats, so the kept value is always there.
    return *own;
}

float& CoTemplCoPiece::costMaterial()
{
    return inheritedFloat("costMaterial");
}

float& CoTemplCoPiece::costGun()
{
    return inheritedFloat("costGun");
}

void CoPiece::setCrushEffectTempl(GoTempl* t)
{
    m_crushEffectTempl = t;
}

void CoPiece::setDeathEffectTempl(GoTempl* t)
{
    m_deathEffectTempl = t;
}

void CoPiece::setDebrisTempl(GoTempl* t)
{
    m_debrisTempl = t;
}

void CoPiece::setRingMenuIcon(GoTempl* t)
{
    m_ringMenuIcon = t;
}

void CoPiece::start(int phase)
{
    // A piece without a CoShip ancestor joins no ship but still gets its removal, death and ground
    // handlers.
    if (GameObject* ship = m_owner->findAncestorWithComponent(CoShip::elementName()))
        if (auto* coShip = ship->getComponentOrWarn<CoShip>())
            coShip->addPiece(m_owner);
    if (m_builderSaveable)
        m_builderSaveable->m_removedEvent->connect(m_owner, [this] { onRemovedFromShip(); });
    if (m_health)
        m_health->m_deathEvent->connect(m_owner, [this] { onDeath(); });
    // A fixedLayer of 0 leaves the render layer as it is; any other value pins the layer and fires
    // layerChanged so listeners follow.
    if (m_fixedLayer != 0 && m_renderLayer) {
        m_renderLayer->m_layer = m_fixedLayer;
        m_renderLayer->m_layerChanged.fire(m_fixedLayer);
    }
    // The body keeps the subscription for the piece's life; without a body (reported) the local
    // reference frees it at once.
    StrongPtr<CollisionCallback> groundContacts =
        new CollisionCallback(m_owner, CollisionBits::bitMask("*"), CollisionBits::bitMask("groundPhysical"), m_owner,
                              [this](GameObject* other, phContact* contact) { onGroundContact(other, contact); },
                              nullptr);
    registerThinker(2.0f);
}

void CoPiece::think(float dt)
{
    // Example: ice 1.0, thawRate 0.5 and dt 0.5 leave 0.75; the ice never goes below 0.
    float thawed = m_freezeLevel - m_thawRate * dt;
    m_freezeLevel = thawed > 0 ? thawed : 0.0f;
    if (!m_attached) {
        crush(dt);
        // crush can kill the piece; returning here keeps the flash and ice updates off a destroyed
        // object.
        if (m_owner->isDestroyed())
            return;
    }
    if (m_flashTimer > 0) {
        m_flashTimer = std::max(0.0f, m_flashTimer - dt);
        // At the start of a flash, 0.15 × 6.6666665 gives the full flash colour, which falls
        // linearly to nothing as the timer runs out.
        setColorAddRecursive(m_owner, m_flashColour * (m_flashTimer * 6.6666665f));
    }
    updateIceBlocks();
}

void CoPiece::onKill()
{
    m_disconnectedEvent->m_handlers.clear();
}

void CoPiece::crush(float dt)
{
    // Every further piece that touches multiplies the running value again: a loose piece wedged
    // between several is ground down fast.
    float value = 0;
    if (m_body) {
        // Each touching object is mapped to its nearest piece ancestor; contacts with no piece
        // above them, such as the ground, add nothing. Example: two touching pieces at the default
        // 500 give 2500, then 12500, so 12500 × dt damage.
        for (GameObject* other : m_body->getTouchingObjects()) {
            GameObject* pieceGo = other ? other->findAncestorWithComponent(elementName()) : nullptr;
            if (auto* piece = componentOf<CoPiece>(pieceGo))
                value = std::max(value, piece->m_crushDps) * 5.0f;
        }
    }
    if (m_health)
        m_health->takeDamage(value * dt, "discoCrush");
}

int CoPiece::iceBlockTarget(float freezeLevel, float area)
{
    // Huge ice or area saturates instead of converting out of the int range.
    auto truncated = [](double v) {
        if (v != v)
            return 0;
        if (v >= double(INT_MAX))
            return INT_MAX;
        if (v <= double(INT_MIN))
            return INT_MIN;
        return int(v);
    };
    // Example: ice 100 and area 10000 give byIce 16 and cap 5, so 5 blocks. The floor of 1 means
    // any positive ice shows one block, even on a piece with no art area.
    int byIce = truncated(std::sqrt(double(freezeLevel)) * double(area) * 0.00016);
    int cap = truncated(double(area * 0.00055266113f));
    return std::max(1, std::min(byIce, cap));
}

void CoPiece::updateIceBlocks()
{
    // With no ice the target stays 0, so the loop at the end kills every block.
    int target = 0;
    if (m_freezeLevel > 0) {
        std::vector<GameObject*> hosts;
        // The hosts are the descendants with a shape source, then the owner last. Only hosts with
        // CoSwfRender and a shape add to the area.
        m_owner->collectWithComponent(CoShapeSource::elementName(), hosts);
        hosts.push_back(m_owner);
        auto artArea = [](GameObject* host) {
            auto* source = componentOf<CoShapeSource>(host);
            return host->hasComponent(CoSwfRender::elementName()) && source && source->shape()
                       ? source->shape()->m_area
                       : 0.0f;
        };
        float area = 0;
        for (GameObject* host : hosts)
            area += artArea(host);
        target = iceBlockTarget(m_freezeLevel, area);
        while (int(m_iceBlocks.size()) < target) {
            GoTempl* templ = findFixedTempl(env(), "/templs/vfx/iceBlock");
            // Breaking on a missing template or a failed instantiation keeps the loop from
            // spinning forever.
            if (!templ)
                break;
            // Subtracting each rendered host's area from the random r picks a host in proportion
            // to its area. If r never reaches 0, the owner (the last host) is used.
            float r = float(os::rand()) * area * 3.0518509e-5f;
            GameObject* host = hosts.back();
            for (GameObject* h : hosts) {
                if (!h->hasComponent(CoSwfRender::elementName()))
                    continue;
                r -= artArea(h);
                if (r <= 0) {
                    host = h;
                    break;
                }
            }
            StrongPtr<GameObject> block = templ->instantiateChild(host, false);
            if (!block)
                break;
            // A random rotation goes in the upper 2×2 of the offset and a random point inside the
            // host's shape in m[6] and m[7]; a host without a shape gives the origin.
            float angle = float(os::rand()) * 0.00019165625f - 3.14f;
            auto* source = componentOf<CoShapeSource>(host);
            Vec2 p = source && source->shape() ? source->shape()->randomPoint() : Vec2(0, 0);
            if (CoPlacement* placement = block->getPlacement()) {
                Mat3 offset = Mat3::identity();
                offset.m[0] = std::cos(angle);
                offset.m[1] = std::sin(angle);
                offset.m[3] = -std::sin(angle);
                offset.m[4] = std::cos(angle);
                offset.m[6] = p.m[0];
                offset.m[7] = p.m[1];
                placement->m_childOffset = offset;
            }
            if (auto* render = componentOf<CoSwfRender>(block.get()))
                render->setScale(0.05f);
            // init comes after the offset and scale are set, so the block starts already placed.
            block->init();
            m_iceBlocks.push_back(block);
        }
    }
    // Extra blocks go newest first; null entries are popped without a kill.
    while (int(m_iceBlocks.size()) > target) {
        if (m_iceBlocks.back())
            m_iceBlocks.back()->kill();
        m_iceBlocks.pop_back();
    }
}

void CoPiece::flash(bool strong)
{
    if (!m_attached)
        return;
    // A weak hit during a running strong flash is dropped; a strong hit always restarts the timer.
    if (m_flashTimer > 0 && !strong && m_strongFlash)
        return;
    m_strongFlash = strong;
    float c = strong ? 1.0f : 0.3f;
    m_flashColour = Vec4(c, c, c, 0);
    m_flashTimer = 0.15f;
}

void CoPiece::summarizeContact(phContact* contact, Vec2& point, float& impulse)
{
    const phManifold* manifold = contact->GetManifold();
    const phFixture* a = contact->GetFixtureA();
    const phFixture* b = contact->GetFixtureB();
    phWorldManifold world;
    world.Initialize(manifold, a->GetBody()->GetTransform(), a->GetShape()->m_radius, b->GetBody()->GetTransform(),
                     b->GetShape()->m_radius);
    phVec2 sum(0, 0);
    impulse = 0;
    // The points are averaged and the impulses summed. With no points, the result is the origin
    // and an impulse of 0.
    for (int32 i = 0; i < manifold->pointCount; ++i) {
        sum += world.points[i];
        impulse += manifold->points[i].normalImpulse;
    }
    if (manifold->pointCount > 0)
        sum *= 1.0f / float32(manifold->pointCount);
    point = Vec2(sum.x * 40.0f, sum.y * 40.0f);
    impulse *= 40.0f;
}

void CoPiece::onGroundContact(GameObject* other, phContact* contact)
{
    if (!contact)
        return;
    Vec2 point;
    float impulse;
    summarizeContact(contact, point, impulse);
    onGroundImpact(point, impulse);
}

void CoPiece::onGroundImpact(const Vec2& point, float impulse)
{
    // The previous dust is killed on every ground contact, including a soft one under 5000 that
    // raises none. Example: an impulse of 12000 gives light dust and groundBumpLight; 25000 gives
    // heavy dust.
    if (m_groundDust)
        m_groundDust->kill();
    if (impulse < 5000)
        return;
    bool heavy = impulse >= 20000;
    GoTempl* templ = findFixedTempl(env(), heavy ? "/templs/vfx/heavyDriveDust" : "/templs/vfx/lightDriveDust");
    if (!templ)
        return;
    m_groundDust = templ->instantiateChild(m_owner, false);
    if (!m_groundDust)
        return;
    playSfx(heavy ? "groundBumpHeavy" : "groundBumpLight");
    if (CoPlacement* placement = m_groundDust->getPlacement()) {
        Mat3 at = Mat3::identity();
        at.m[6] = point.m[0];
        at.m[7] = point.m[1];
        placement->setTransform(at);
    }
    if (auto* layer = componentOf<CoRenderLayer>(m_groundDust.get())) {
        // The dust draws one layer above the piece under the same layer parent.
        float value = (m_renderLayer ? m_renderLayer->m_layer : 0.0f) + 1.0f;
        layer->setLayerParent(m_renderLayer ? m_renderLayer->m_layerParent.get() : nullptr);
        layer->m_layer = value;
        layer->m_layerChanged.fire(value);
    }
    m_groundDust->init();
}

std::vector<StrongPtr<GameObject>>& CoPiece::getWelds()
{
    // Null entries stay; only welds whose objects were destroyed are removed.
    std::erase_if(m_welds, [](const StrongPtr<GameObject>& w) { return w && w->isDestroyed(); });
    return m_welds;
}

void CoPiece::addWeld(GameObject* weld)
{
    m_welds.emplace_back(weld);
    // A contact it made before with another piece of the weld goes at its next update: two wheels
    // on one motor's hub, which no joint ties to each other, lose theirs here alone.
    refilterContacts();
}

void CoPiece::removeWeld(GameObject* weld)
{
    // Only the first matching entry goes; the contacts are refiltered even when no entry matched.
    auto it = std::find_if(m_welds.begin(), m_welds.end(),
                           [weld](const StrongPtr<GameObject>& w) { return w.get() == weld; });
    if (it != m_welds.end())
        m_welds.erase(it);
    refilterContacts();
}

bool CoPiece::isWheel(GameObject* piece)
{
    GoTempl* templ = piece ? piece->templ() : nullptr;
    if (!templ)
        return false;
    // A parent template named, for example, "bigWheel" makes the piece a wheel, because the test
    // is a substring match.
    return std::any_of(templ->m_templs.begin(), templ->m_templs.end(),
                       [](const std::string& name) { return name.find("wheel") != std::string::npos; });
}

bool CoPiece::holdsWeld() const
{
    // Only reads: the pair filter asks from the contact workers.
    for (const StrongPtr<GameObject>& weld : m_welds)
        if (weld && !weld->isDestroyed())
            return true;
    return false;
}

void CoPiece::refilterContacts()
{
    if (m_body)
        m_body->refilterContacts();
}

void CoPiece::walkWelds(GameObject* start, const std::function<CoPiece*(GameObject*)>& enter)
{
    // An explicit stack of (piece, next weld, next piece on that weld): the order of a recursive
    // walk, without a call per piece.
    struct Frame {
        // weld indexes the piece's m_welds, and entry indexes that weld's m_pieces.
        CoPiece* piece;
        size_t weld = 0;
        size_t entry = 0;
    };
    std::vector<Frame> stack;
    auto visit = [&](GameObject* go) {
        // walkWelds keeps no record of visited pieces: enter must return null for any piece
        // already entered, or a cycle of welds never ends.
        if (CoPiece* piece = enter(go)) {
            piece->getWelds();
            stack.push_back({piece});
        }
    };
    if (start)
        visit(start);
    while (!stack.empty()) {
        // f refers into the stack, and visit may push and move its storage, so f is not touched
        // after visit within one pass.
        Frame& f = stack.back();
        std::vector<StrongPtr<GameObject>>& welds = f.piece->m_welds;
        if (f.weld >= welds.size()) {
            stack.pop_back();
            continue;
        }
        CoWeld* weld = welds[f.weld] ? welds[f.weld]->getComponentOrWarn<CoWeld>() : nullptr;
        if (!weld || f.entry >= weld->m_pieces.size()) {
            ++f.weld;
            f.entry = 0;
            continue;
        }
        // entry is advanced before visit for that reason; null pieces on a weld are passed over.
        if (GameObject* next = weld->m_pieces[f.entry++].get())
            visit(next);
    }
}

void CoPiece::collectWeldedGroup(std::vector<StrongPtr<GameObject>>& out)
{
    out.clear();
    // The m_visited marks keep each piece once and are cleared on every collected piece
    // afterwards, so the next walk again starts with all flags false.
    walkWelds(m_owner, [&out](GameObject* go) -> CoPiece* {
        CoPiece* piece = go->getComponentOrWarn<CoPiece>();
        if (!piece || piece->m_visited)
            return nullptr;
        piece->m_visited = true;
        out.emplace_back(go);
        return piece;
    });
    for (const StrongPtr<GameObject>& go : out)
        if (auto* piece = go->getComponentOrWarn<CoPiece>())
            piece->m_visited = false;
}

void CoPiece::onDeath()
{
    playSfx("pieceBreak");
    if (m_debrisTempl)
        throwDebris();
    if (m_deathEffectTempl)
        showDeathEffect();
    // Levels without a camera (tests, previews) simply do not shake.
    if (GameObject* cameraGo = env() ? env()->findGoWithComponent(CoCamera::elementName()) : nullptr)
        if (auto* camera = componentOf<CoCamera>(cameraGo))
            camera->shake();
    // The welds are left before the ship's connectivity is marked dirty, so whatever reads that
    // flag finds the piece already gone from them.
    leaveWelds();
    if (auto* ship = componentOf<CoShip>(m_owner->findAncestorWithComponent(CoShip::elementName())))
        ship->m_connectivityDirty = true;
}

void CoPiece::throwDebris()
{
    Env* e = env();
    GameObject* levelLogic = e ? e->findGoWithComponent("levelLogic") : nullptr;
    // Without a level logic only a log line is written, and the manager below is null.
    if (!levelLogic)
        logFormat("coPiece.onDeath", "not found");
    // Without a level logic nobody bounds the debris: it stays in the world unmanaged.
    CoDebrisManager* manager = componentOf<CoDebrisManager>(levelLogic);

    Vec2 origin = goPosition(m_owner);
    // The debris is made in the owner's environment folder, not as a child of the piece, and
    // placed at the piece's parallaxed transform.
    StrongPtr<GameObject> debris = m_debrisTempl->instantiate(m_owner->m_envDir, false);
    if (!debris)
        return;
    if (CoPlacement* placement = debris->getPlacement())
        if (m_placement)
            placement->setTransform(m_placement->parallaxedTransform());
    debris->init();

    float spin = m_body ? m_body->getAngularVelocity() : 0.0f;
    // The parts fly apart from the piece's centre and up; the root itself is given nothing.
    std::vector<StrongPtr<GameObject>> parts = debris->m_children;
    for (const StrongPtr<GameObject>& part : parts) {
        auto* body = componentOf<CoBody>(part.get());
        if (!body || part->isDestroyed())
            continue;
        Vec2 p = goPosition(part.get());
        Vec2 d = p - origin;
        // Example: a part 10 units right of the centre of a still piece gets (20, 0) from the
        // offset, then (20, -200).
        Vec2 v = (m_body ? m_body->getLinearVelocityFromWorldPoint(p) : Vec2(0, 0)) + d * 2.0f;
        v.m[1] -= 200.0f;
        body->setLinearVelocity(v);
        body->setAngularVelocity(spin + float(double(os::rand()) * 0.00030518509 - 5.0));
        if (manager)
            manager->addDebris(part.get());
    }
}

void CoPiece::showDeathEffect()
{
    // The effect appears at the "aimSpot" child if there is one, else at the piece itself.
    GameObject* spot = m_owner->findChild("aimSpot");
    if (!spot)
        spot = m_owner;
    StrongPtr<GameObject> effect = m_deathEffectTempl->instantiate(m_owner->m_envDir, false);
    if (!effect)
        return;
    CoPlacement* spotPlacement = spot->getPlacement();
    if (CoPlacement* placement = effect->getPlacement())
        if (spotPlacement)
            placement->setTransform(spotPlacement->parallaxedTransform());
    // The effect gets its own clone of the piece's shape, not a shared one.
    if (auto* source = componentOf<CoShapeSource>(effect.get()))
        if (m_shapeSource && m_shapeSource->shape())
            source->setShape(m_shapeSource->shape()->clone());
    if (auto* layer = componentOf<CoRenderLayer>(effect.get())) {
        float value = m_renderLayer ? m_renderLayer->m_layer : 0.0f;
        layer->setLayerParent(m_renderLayer ? m_renderLayer->m_layerParent.get() : nullptr);
        layer->m_layer = value;
        layer->m_layerChanged.fire(value);
    }
    effect->init();
}

CoPiece* CoPiece::owning(GameObject* go)
{
    // The walk starts at go itself, so a piece's own object returns its own CoPiece.
    for (; go; go = go->m_parent)
        if (auto* piece = componentOf<CoPiece>(go))
            return piece;
    return nullptr;
}

bool CoPiece::mayTouch(GameObject* a, GameObject* b)
{
    // Only reads: the contact workers ask while the main thread waits.
    CoPiece* pa = owning(a);
    CoPiece* pb = owning(b);
    // Objects that belong to no piece, and two parts of one piece, always touch.
    if (!pa || !pb || pa == pb)
        return true;
    // A ship's pieces that are held in it by welds and motors hold together by those alone. Two
    // of them that overlap without sharing a weld (a wheel's disc over a neighbour, which the
    // builder allows) would push against the joints, and a turning wheel would grind on the
    // other piece, until the solve blows up or the ship is thrown. Cut loose, a piece meets its
    // old ship again; one that holds no weld rests on its neighbours as any body does.
    if (pa->m_attached && pb->m_attached && pa->holdsWeld() && pb->holdsWeld()) {
        // Only pieces of the same ship are kept apart here; pieces of two different ships fall
        // through to the shared-weld test.
        GameObject* ship = pa->m_owner->findAncestorWithComponent(CoShip::elementName());
        if (ship && ship == pb->m_owner->findAncestorWithComponent(CoShip::elementName()))
            return false;
    }
    return !CoWeld::shareWeld(pa, pb);
}

void CoPiece::disconnect()
{
    // A second disconnect only logs; everything below runs again.
    if (!m_attached)
        logFormat("piece", "DISCONNECTING DISCONNECTED PIECE %s", m_owner->templName());
    // The flag is cleared before refiltering, so mayTouch's attached rule already no longer holds
    // when the pairs are judged again.
    m_attached = false;
    refilterContacts();
    Env* e = env();
    // Without an environment the detach time is 0.
    m_detachTime = e ? e->m_time : 0.0f;
    if (GoTempl* effect = findFixedTempl(e, "/templs/vfx/disconnectedPiece"))
        effect->instantiateChild(m_owner, true);
    m_disconnectedEvent->fire();
}

void CoPiece::leaveWelds()
{
    // removePiece changes this piece's own list; the walk goes over a copy.
    std::vector<StrongPtr<GameObject>> welds = m_welds;
    for (size_t i = 0; i < welds.size();) {
        // Destroyed welds are erased from the copy only, and i is not advanced after an erase.
        if (welds[i] && welds[i]->isDestroyed()) {
            welds.erase(welds.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (welds[i])
            if (auto* weld = welds[i]->getComponentOrWarn<CoWeld>())
                weld->removePiece(m_owner);
        ++i;
    }
}

void CoPiece::onRemovedFromShip()
{
    leaveWelds();
}
