#pragma once
#include "core/ComponentDecl.h"

class CoShapeSource;

// Sizes a dying piece's smoke and explosions to the piece: the dying piece hands its effect a
// copy of its shape, and both emitters ("smoke" and "explosions" children) spawn at a fixed rate
// in proportion to that shape's area, so a big piece bursts harder than a small one.
class CoPieceDeathEffect : public Component {
    HV_COMPONENT(CoPieceDeathEffect)
public:
    // Particles per second per square design unit of the dying piece.
    static float rateForArea(float area);

    // Runs before the children start, so the emitters begin with the new rate.
    void start(int phase) override;

    CoShapeSource* m_shapeSource = nullptr;
};
using CoTemplCoPieceDeathEffect = CoTemplOf<CoPieceDeathEffect>;
