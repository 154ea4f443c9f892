#pragma once
// Small component classes for the object-model tests, declared the way game components are.
#include "core/ComponentDecl.h"
#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/GameObject.h"
#include "core/BitCollection.h"

#include <map>
#include <string>
#include <vector>

// Every hook of the probes appends "element.hook(arg)" here.
std::vector<std::string>& probeLog();

// Logs its hooks; the base of the probes below.
class LoggingProbe : public Component {
public:
    void think(float dt) override;
    void preSolve() override;
    void start(int phase) override;
    void postStart(int phase) override;
    void onKill() override;
    // Run inside think or start, once, when set.
    std::function<void()> m_onThink;
    std::function<void()> m_onStart;
};

// One property of every value type with a text form.
class CoProbeValues : public LoggingProbe {
    HV_COMPONENT(CoProbeValues)
public:
    void setCount(int v) { m_count = v; }
    void setTarget(GameObject* go) { m_target = go; }

    std::string m_text = "default";
    int m_count = 7;
    float m_speed = 1.5f;
    bool m_flag = true;
    Vec2 m_offset{1, 2};
    Vec4 m_color{1, 1, 1, 1};
    Mat3 m_transform = Mat3::identity();
    std::vector<std::string> m_names;
    std::map<std::string, int> m_counts;
    std::map<std::string, float> m_weights;
    CollisionBits m_bitsValue;
    unsigned m_bits = 0;
    GameObject* m_target = nullptr;
    StrongPtr<GameObject> m_held;
    GoTempl* m_templ = nullptr;
    std::vector<StrongPtr<GameObject>> m_gos;
    int m_setterCalls = 0;
};
using CoTemplCoProbeValues = CoTemplOf<CoProbeValues>;

// Start phases {0, 3}; listed in the environment's type lists.
class CoProbeEarly : public LoggingProbe {
    HV_COMPONENT(CoProbeEarly)
};
using CoTemplCoProbeEarly = CoTemplOf<CoProbeEarly>;

// Default phase 2.
class CoProbeLate : public LoggingProbe {
    HV_COMPONENT(CoProbeLate)
};
using CoTemplCoProbeLate = CoTemplOf<CoProbeLate>;

// Needs a "probeLate" and a "placement".
class CoProbeNeeds : public LoggingProbe {
    HV_COMPONENT(CoProbeNeeds)
public:
    CoProbeLate* m_late = nullptr;
    CoPlacement* m_placement = nullptr;
};
using CoTemplCoProbeNeeds = CoTemplOf<CoProbeNeeds>;

// Installing a source makes sure its object has a companion connected to it.
class CoProbeCompanion : public Component {
    HV_COMPONENT(CoProbeCompanion)
public:
    class CoProbeSource* m_source = nullptr;
    int m_connections = 0;
};
using CoTemplCoProbeCompanion = CoTemplOf<CoProbeCompanion>;

class CoProbeSource : public Component {
    HV_COMPONENT(CoProbeSource)
};
using CoTemplCoProbeSource = CoTemplOf<CoProbeSource>;

void connectInstalled(CoProbeCompanion* companion, CoProbeSource* source);

// An environment without templates, and objects filed in its root directory.
StrongPtr<Env> makeTestEnv();
StrongPtr<GameObject> makeGo(Env* env, std::initializer_list<const char*> elementNames = {}, GameObject* parent = nullptr);
