#pragma once
#include "core/ComponentDecl.h"
#include "render/Renderable.h"

class CoPlacement;
class CoSpriteSource;

// The lob-path preview's place in the render world: it files a render node whose draw puts
// nothing on screen, and holds its target object.
class CoLobPathRender : public Component {
    HV_COMPONENT(CoLobPathRender)
public:
    void start(int phase) override;
    void draw() {}
    void setTarget(const StrongPtr<GameObject>& target) { m_target = target; }

    CoPlacement* m_placement = nullptr;
    // Not read.
    CoSpriteSource* m_spriteSource = nullptr;
    Renderable m_renderable;
    // Held, not read.
    StrongPtr<GameObject> m_target;
};
using CoTemplCoLobPathRender = CoTemplOf<CoLobPathRender>;
