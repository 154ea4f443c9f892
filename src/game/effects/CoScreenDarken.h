#pragma once
#include "core/ComponentDecl.h"
#include "render/Renderable.h"

class CoPlacement;

// A screen's darkening: it files a render node in its space whose draw puts nothing on screen,
// and keeps the strength its template gives.
class CoScreenDarken : public Component {
    HV_COMPONENT(CoScreenDarken)
public:
    void start(int phase) override;
    void draw() {}

    CoPlacement* m_placement = nullptr;
    // Kept, not read.
    float m_darkenScale = 0;
    Renderable m_renderable;
};
using CoTemplCoScreenDarken = CoTemplOf<CoScreenDarken>;
