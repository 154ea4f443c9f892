#pragma once
#include "core/ComponentDecl.h"
#include "base/Matrix.h"

class CoPlacement;
class CoShapeSource;

// An outline colour and depth for the object's shape. Once its colour is not fully transparent it
// enrols in its render world's list of shape outlines, for good; no drawing step reads that list.
class CoShapeRender : public Component {
    HV_COMPONENT(CoShapeRender)
public:
    // Enrols when the colour set so far is not transparent.
    void start(int phase) override;
    // Stores the colour; on an initialised object a first non-transparent one enrols.
    void setLineColor(const Vec4& color);

    CoPlacement* m_placement = nullptr;
    CoShapeSource* m_shapeSource = nullptr;
    Vec4 m_lineColor{0, 0, 0, 0};
    // Kept for the templates' sake; nothing reads it.
    float m_depth = 0;
    bool m_registered = false;

private:
    void enrol();
};
using CoTemplCoShapeRender = CoTemplOf<CoShapeRender>;
