/*
 * Gives the test probes their behaviour: each LoggingProbe hook appends "component name.hook" to
 * one shared log, and the think and start callbacks fire once. The component definitions register
 * properties, start phases, required components and an installer. makeTestEnv and makeGo build
 * template-free environments and objects by hand.
 */
#include "Probes.h"

#include "core/CoPlacement.h"
#include "core/TemplDir.h"

#include <utility>

std::vector<std::string>& probeLog()
{
    // A function-local static, built on first use and shared by every test in the process.
    static std::vector<std::string> log;
    return log;
}

static void logHook(const Component* c, const std::string& hook)
{
    probeLog().push_back(c->getDef()->m_name + "." + hook);
}

void LoggingProbe::think(float dt)
{
    logHook(this, "think");
    if (m_onThink) {
        // The callback is moved out and cleared before it runs, so it fires once, and a callback
        // that sets m_onThink again schedules a new run instead of being wiped.
        auto f = std::move(m_onThink);
        m_onThink = nullptr;
        f();
    }
}
void LoggingProbe::preSolve() { logHook(this, "preSolve"); }
void LoggingProbe::start(int phase)
{
    logHook(this, "start(" + std::to_string(phase) + ")");
    if (m_onStart)
        std::exchange(m_onStart, nullptr)();
}
void LoggingProbe::postStart(int phase) { logHook(this, "postStart(" + std::to_string(phase) + ")"); }
void LoggingProbe::onKill() { logHook(this, "onKill"); }

HV_DEFINE_COMPONENT(CoProbeValues)
{
    addProperty("text", &CoProbeValues::m_text);
    // count is set through setCount rather than written straight to the field.
    addProperty("count", &CoProbeValues::setCount);
    addProperty("speed", &CoProbeValues::m_speed);
    addProperty("flag", &CoProbeValues::m_flag);
    addProperty("offset", &CoProbeValues::m_offset);
    addProperty("color", &CoProbeValues::m_color);
    addProperty("transform", &CoProbeValues::m_transform);
    addProperty("names", &CoProbeValues::m_names);
    addProperty("counts", &CoProbeValues::m_counts);
    addProperty("weights", &CoProbeValues::m_weights);
    // "bits" keeps the parsed value and combines it into the current m_bits via
    // CollisionBits::apply.
    addPropertyDef(StrongPtr<PropertyDef>(new PropertyDefConcrete<CollisionBits, CoProbeValues>(
        "bits", [](CoProbeValues* co, const CollisionBits& v) {
            co->m_bitsValue = v;
            co->m_bits = CollisionBits::apply(v, co->m_bits);
        })));
    addProperty("target", &CoProbeValues::setTarget);
    addProperty("held", &CoProbeValues::m_held);
    addProperty("templ", &CoProbeValues::m_templ);
    addProperty("gos", &CoProbeValues::m_gos);
}

HV_DEFINE_COMPONENT(CoProbeEarly)
{
    addStartPhase(0);
    addStartPhase(3);
    m_addToTypeList = true;
}

HV_DEFINE_COMPONENT(CoProbeLate)
{
}

HV_DEFINE_COMPONENT(CoProbeNeeds)
{
    // Each required component's pointer is bound into the named field.
    requireComponent("probeLate", &CoProbeNeeds::m_late);
    requireComponent("placement", &CoProbeNeeds::m_placement);
}

HV_DEFINE_COMPONENT(CoProbeCompanion)
{
}

HV_DEFINE_COMPONENT(CoProbeSource)
{
    addInstaller<CoProbeCompanion>();
}

void connectInstalled(CoProbeCompanion* companion, CoProbeSource* source)
{
    // m_connections counts every connection, so a test can detect a repeated install.
    companion->m_source = source;
    ++companion->m_connections;
}

StrongPtr<Env> makeTestEnv()
{
    // A null TemplDir gives an environment with no templates to find.
    return StrongPtr<Env>(new Env(StrongPtr<TemplDir>()));
}

StrongPtr<GameObject> makeGo(Env* env, std::initializer_list<const char*> elementNames, GameObject* parent)
{
    StrongPtr<GameObject> go(new GameObject);
    // Without an environment the object has no directory.
    go->m_envDir = env ? env->m_rootDir.get() : nullptr;
    for (const char* name : elementNames)
        go->addComponent(name, findComponentDef(name)->createComponent());
    if (parent) {
        // The parent link is set first, then the parent files the child.
        go->m_parent = parent;
        parent->addChild(go.get());
    }
    return go;
}
