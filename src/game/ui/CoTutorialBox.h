#pragma once
#include "base/Matrix.h"
#include "core/ComponentDecl.h"

#include <vector>

class CoPlacement;
class CoShapeSource;
class ShapeMulti;

// A tutorial hint in the "ui" world: a box that grows open and points one triangle at each
// target, wherever it is drawn, its tip just short of the target's picture. Every think it
// rebuilds the box shape (the rectangle and the triangles) into its own shape source and an
// outline 8 units wider into the child "outline"; the template's shape fills draw them. It removes itself once the build phase is over.
class CoTutorialBox : public Component {
    HV_COMPONENT(CoTutorialBox)
public:
    static constexpr float kOutline = 8.0f;
    static constexpr float kMaxBase = 64.0f;
    // How far short of its target's picture a pointer's tip ends, in "ui" units: the outline's
    // reach past the tip and a little sky.
    static constexpr float kTipGap = kOutline + 6.0f;
    // Halvings that find a picture's edge between a point off it and one on it.
    static constexpr int kEdgeSteps = 12;

    void start(int phase) override;
    void think(float dt) override;

    void addTarget(GameObject* target);
    // Puts the box next to the target's point: anchor 0 centres the box on it, 1 puts the
    // right (x) or bottom (y) edge there, -1 the left or top edge; offsets in "ui" units.
    void anchorTo(GameObject* target, float anchorX, float anchorY, float offsetX, float offsetY);

    void layout();
    // The polygons of the box shape grown outward by kOutline.
    static StrongPtr<ShapeMulti> outlineOf(const ShapeMulti& box);

    CoPlacement* m_placement = nullptr;
    CoShapeSource* m_shapeSource = nullptr;
    std::vector<StrongPtr<GameObject>> m_targets;
    float m_width = 200;
    float m_height = 100;
    float m_margin = 16;
    float m_openTime = 0.15f;
    float m_openTimeLeft = 0.15f;
    Vec2 m_boxMin{0, 0};
    Vec2 m_boxMax{0, 0};
};
using CoTemplCoTutorialBox = CoTemplOf<CoTutorialBox>;
