#pragma once
#include "core/ComponentDecl.h"

#include <map>
#include <string>

class CoPiece;

// How strongly a piece feels each damage type: a factor per type, a low default for the rest,
// and more damage of every type but "ice" while the piece carries ice.
class CoShipMaterial : public Component {
    HV_COMPONENT(CoShipMaterial)
public:
    // The factor of the type for this piece now.
    float getDamageScale(const std::string& damageType) const;
    // A template that sets the map replaces the inherited one whole.
    void setDamageScale(const std::map<std::string, float>& scales) { m_damageScale = scales; }

    CoPiece* m_piece = nullptr;
    std::string m_name;
    std::map<std::string, float> m_damageScale;
    // Kept with the template; the hit points do not depend on it.
    float m_maxHpScale = 1.0f;
};
using CoTemplCoShipMaterial = CoTemplOf<CoShipMaterial>;
