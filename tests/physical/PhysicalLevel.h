#pragma once
// A level loaded from template files the way the game loads one, over a temporary install
// folder: "templs/game/game" exists, and the test writes the rest.
#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/WoThinker.h"
#include "fs/FsTestTree.h"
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

    // Simulation passes as the frame loop runs them.
    void run(int passes, float dt = 1.0f / 60)
    {
        for (int i = 0; i < passes; ++i)
            simulationPass(*env, dt);
    }

    StrongPtr<Env> env;
};
