#pragma once
// A level loaded from template files the way the game loads one, over a temporary install
// folder: "templs/game/game" exists, and the test writes the rest.
#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/WoThinker.h"
#include "fs/FsTestTree.h"
#include "physical/CoBody.h"
#include "physical/SimulationPass.h"
#include "physical/WoPhysical.h"

#include <string>

class PhysicalLevel : public FsTestTree {
public:
    PhysicalLevel() { putTemplates("templs/game/game.xml", "<gos><go name=\"game\"/></gos>"); }
    ~PhysicalLevel()
    {
        if (env)
            env->killAll();
    }

    // A template file below "/objects".
    void putTemplates(const std::string& path, const std::string& xml) { put("proj/bin/data/objects/" + path, xml); }

    // Loads "/levels/<name>" from level.xml.
    Env* load(const std::string& levelXml, const std::string& name = "test")
    {
        putTemplates("levels/" + name + "/level.xml", levelXml);
        env = buildLevelEnv(env.get(), "/levels/" + name, {});
        return env.get();
    }

    GameObject* go(const std::string& name) { return env->findGo("/activeLevel/" + name); }
    CoBody* body(const std::string& name) { return go(name)->getComponentOrWarn<CoBody>("body"); }
    phWorld* world() { return env->woPhysical()->m_world; }

    // Simulation passes as the frame loop runs them.
    void run(int passes, float dt = 1.0f / 60)
    {
        for (int i = 0; i < passes; ++i)
            simulationPass(*env, dt);
    }

    StrongPtr<Env> env;
};

// Level XML the tests write.
inline std::string translate(float x, float y)
{
    return "<translate>" + std::to_string(x) + ", " + std::to_string(y) + "</translate>";
}

// An object made from a template, placed by the transform's elements, with more elements
// (components or their values) after its placement.
inline std::string placedGo(const std::string& name, const std::string& templ, const std::string& transform,
                            const std::string& inner = "")
{
    return "<go name=\"" + name + "\" templs=\"" + templ + "\"><placement><transform>" + transform +
           "</transform></placement>" + inner + "</go>";
}

// An object at (x, y) holding a joint component ("weldJoint", "distanceJoint", ...) between two
// named bodies, with more of the component's values.
inline std::string jointGo(const std::string& name, const std::string& component, const std::string& body0,
                           const std::string& body1, float x, float y, const std::string& values = "")
{
    return "<go name=\"" + name + "\"><placement><transform>" + translate(x, y) + "</transform></placement><" +
           component + "><body0>" + body0 + "</body0><body1>" + body1 + "</body1>" + values + "</" + component +
           "></go>";
}
