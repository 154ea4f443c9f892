#include "physical/WoPhysical.h"

#include "core/CoPlacement.h"
#include "core/Env.h"
#include "core/GameObject.h"
#include "physical/CoBody.h"
#include "physical/CoBodyList.h"
#include "physical/CoShapeSource.h"
#include "platform/Config.h"
#include "base/ErrorReport.h"
#include "phPhysics.h"

#include <map>
#include <set>

namespace {
// The engine's refusals (a degenerate polygon outline, say) are data errors of the game.
void reportEngine(const char* message)
{
    reportError(message);
}

// The fixture filter every world query shares.
bool takesFixture(int excludeGroup, const phFixture* fixture)
{
    return !(excludeGroup <= 0 && excludeGroup == fixture->GetFilterData().groupIndex);
}

GameObject* objectOf(const phFixture* fixture)
{
    return static_cast<GameObject*>(fixture->GetUserData());
}

class RayCastCb : public phRayCastCallback {
public:
    float32 ReportFixture(phFixture* fixture, const phVec2& point, const phVec2& normal, float32 fraction) override
    {
        if (takesFixture(m_excludeGroup, fixture))
            if (GameObject* go = objectOf(fixture))
                m_hits[fraction] = go;
        // Never clip: every fixture along the whole segment is wanted.
        return 1.0f;
    }

    int m_excludeGroup = 100;
    std::map<float, GameObject*> m_hits;
};

// Objects in creation order, so that the answers are the same from run to run.
struct ByCreation {
    bool operator()(const GameObject* a, const GameObject* b) const { return a->m_serial < b->m_serial; }
};

class CircleQueryCb : public phQueryCallback {
public:
    bool ReportFixture(phFixture* fixture) override
    {
        if (takesFixture(m_excludeGroup, fixture))
            if (GameObject* go = objectOf(fixture))
                m_objects.insert(go);
        return true;
    }

    int m_excludeGroup = 0;
    std::set<GameObject*, ByCreation> m_objects;
};
} // namespace

namespace {
// Every environment steps a physics world of its own.
const bool s_physicsWorldFactoryRegistered = [] {
    setPhysicsWorldFactory([](Env* env) {
        StrongPtr<WoPhysical> world(new WoPhysical);
        world->m_env = env;
        return StrongPtr<EnvWorld>(world);
    });
    return true;
}();
} // namespace

void registerPreSolve(Component& component)
{
    Env* e = component.env();
    ZIB_ASSERT(e);
    if (e && e->woPhysical())
        e->woPhysical()->addStepListener(&component);
}

namespace {

FixturePairFilter s_fixturePairFilter = nullptr;

// The collide rule, then the game's own say over the two objects.
class GameContactFilter : public phContactFilter {
public:
    bool ShouldCollide(phFixture* fixtureA, phFixture* fixtureB) override
    {
        if (!phContactFilter::ShouldCollide(fixtureA, fixtureB))
            return false;
        FixturePairFilter filter = s_fixturePairFilter;
        return !filter || filter(static_cast<GameObject*>(fixtureA->GetUserData()),
                                 static_cast<GameObject*>(fixtureB->GetUserData()));
    }
};

GameContactFilter s_gameContactFilter;

} // namespace

void WoPhysical::setFixturePairFilter(FixturePairFilter filter)
{
    s_fixturePairFilter = filter;
}

WoPhysical::WoPhysical()
{
    phSetReportFunction(&reportEngine);
    m_world = new phWorld(phVec2(0.0f, 200.0f * worldScale), true);
    m_world->m_continuousPhysics = false;
    m_world->m_preSolveCallback = &WoPhysical::preSolveHook;
    m_world->m_preSolveUserData = this;
    m_world->SetContactFilter(&s_gameContactFilter);
}

WoPhysical::~WoPhysical()
{
    destroyWorld();
}

int WoPhysical::iterationCount()
{
    static int cached = 0;
    if (cached > 0)
        return cached;
    // Without a configuration (tools, tests) the default holds and the key is read once one exists.
    if (!g_config)
        return 100;
    cached = g_config->getInt("physicsSteps", 100);
    // The engine needs at least one iteration of each kind.
    if (cached < 1)
        cached = 1;
    return cached;
}

void WoPhysical::addStepListener(Component* component)
{
    m_stepListeners.emplace_back(component);
}

void WoPhysical::addPreStep(CoBody* body)
{
    m_preStepBodies.emplace_back(body);
}

void WoPhysical::update(float dt)
{
    if (m_world)
        for (phBody* body : m_doomedBodies)
            m_world->DestroyBody(body);
    m_doomedBodies.clear();
    // A pre-step may ask for another one; it runs in this pass too.
    for (size_t i = 0; i < m_preStepBodies.size(); ++i) {
        StrongPtr<CoBody> body = m_preStepBodies[i];
        if (body)
            body->preStep();
    }
    m_preStepBodies.clear();
    if (!m_active || !m_world)
        return;
    int n = iterationCount();
    m_world->Step(dt, n, n);
}

void WoPhysical::preSolveHook(void* userData)
{
    static_cast<WoPhysical*>(userData)->runStepListeners();
}

void WoPhysical::runStepListeners()
{
    for (size_t i = 0; i < m_stepListeners.size();) {
        StrongPtr<Component> listener = m_stepListeners[i];
        GameObject* go = listener ? listener->m_owner : nullptr;
        if (listener && (!go || go->isDestroyed())) {
            m_stepListeners.erase(m_stepListeners.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (listener)
            listener->preSolve();
        ++i;
    }
}

void WoPhysical::rayCast(const Vec2& from, const Vec2& to, std::vector<RayCastHit>& out)
{
    if (!m_world)
        return;
    RayCastCb cb;
    m_world->RayCast(&cb, phVec2(from.m[0] * worldScale, from.m[1] * worldScale),
                     phVec2(to.m[0] * worldScale, to.m[1] * worldScale));
    float len = length(to - from);
    for (const auto& [fraction, object] : cb.m_hits)
        out.push_back({fraction * len, object});
}

void WoPhysical::queryCircle(const Vec2& center, float radius, int excludeGroup, std::vector<CircleQueryHit>& out)
{
    if (!m_world)
        return;
    CircleQueryCb cb;
    cb.m_excludeGroup = excludeGroup;
    phAABB box;
    box.lowerBound = phVec2((center.m[0] - radius) * worldScale, (center.m[1] - radius) * worldScale);
    box.upperBound = phVec2((center.m[0] + radius) * worldScale, (center.m[1] + radius) * worldScale);
    m_world->QueryAABB(&cb, box);
    for (GameObject* go : cb.m_objects) {
        CoPlacement* placement = go->getComponentOrWarn<CoPlacement>("placement");
        CoShapeSource* source = go->getComponentOrWarn<CoShapeSource>("shapeSource");
        if (!placement || !source)
            continue;
        const Mat3& t = placement->parallaxedTransform();
        Vec2 d = center - t.translation();
        Vec2 local(d.m[0] * t.m[0] + d.m[1] * t.m[1], d.m[0] * t.m[3] + d.m[1] * t.m[4]);
        Vec2 c = source->shape() ? source->shape()->closestPoint(local, 0) : Vec2(0, 0);
        Vec2 w = transformPoint(t, c);
        if (!(length(w - center) > radius))
            out.push_back({w, go});
    }
}

Vec2 WoPhysical::getGravity() const
{
    if (!m_world)
        return Vec2(0, 0);
    phVec2 g = m_world->GetGravity();
    return Vec2(g.x / worldScale, g.y / worldScale);
}

void WoPhysical::setGravity(const Vec2& gravity)
{
    if (m_world)
        m_world->SetGravity(phVec2(gravity.m[0] * worldScale, gravity.m[1] * worldScale));
}

void WoPhysical::destroyWorld()
{
    if (!m_world)
        return;
    // Bodies still in the world belong to components that were never killed (an environment
    // released without killAll); they let go of their bodies and joints before the memory goes.
    for (phBody* body = m_world->GetBodyList(); body; body = body->GetNext()) {
        auto* list = static_cast<CoBodyList*>(body->GetUserData());
        if (!list)
            continue;
        list->forgetBody();
        delete list;
        body->SetUserData(nullptr);
    }
    delete m_world;
    m_world = nullptr;
    m_doomedBodies.clear();
}
