#pragma once
#include "core/ComponentDecl.h"

class GoTempl;

// Makes a number of child objects from a template where its object stands: the first after an
// initial delay, the rest one period apart. A think whose time covers several periods makes
// several.
class CoSpawner : public Component {
    HV_COMPONENT(CoSpawner)
public:
    void start(int phase) override;
    void think(float dt) override;

    // One child from the template, placed at the spawner's transform as drawn, then initialised.
    void spawn();

    StrongPtr<GoTempl> m_spawneeTempl;
    int m_count = 1;
    float m_initialDelay = 0.0f;
    float m_period = 0.0f;
    // Kept with the template only.
    bool m_noBuilder = false;
    int m_remaining = 0;
    float m_timer = 0.0f;

private:
    void spawnDue();
    void setSpawneeTempl(GoTempl* templ);
    // The template is missing: reported once, then the spawner stays quiet.
    bool m_reported = false;
};
using CoTemplCoSpawner = CoTemplOf<CoSpawner>;
