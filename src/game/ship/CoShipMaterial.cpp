/*
 * Returns a piece's damage factor for each type, 0.19 for unlisted types, plus 0.2 for non-ice
 * damage while frozen.
 */
#include "ship/CoShipMaterial.h"

#include "ship/CoPiece.h"

HV_DEFINE_COMPONENT(CoShipMaterial)
{
    requireComponent("piece", &CoShipMaterial::m_piece);
    addProperty("name", &CoShipMaterial::m_name);
    addProperty("damageScale", &CoShipMaterial::setDamageScale);
    addProperty("maxHpScale", &CoShipMaterial::m_maxHpScale);
}

float CoShipMaterial::getDamageScale(const std::string& damageType) const
{
    auto it = m_damageScale.find(damageType);
    float v = it != m_damageScale.end() ? it->second : 0.19f;
    // Example: "fire" at 0.5 on a frozen piece gives 0.7.
    if (damageType != "ice" && m_piece && m_piece->m_freezeLevel > 0)
        return v + 0.2f;
    return v;
}
