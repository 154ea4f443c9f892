#include "builder/CoTargetFlag.h"

#include "ai/CoLobTargetable.h"
#include "core/ComponentOf.h"

HV_DEFINE_COMPONENT(CoTargetFlag)
{
    m_addToTypeList = true;
    addProperty("id", &CoTargetFlag::m_id);
}

void CoTargetFlag::attach(GameObject* piece)
{
    if (!piece)
        return;
    if (auto* targetable = piece->getComponentOrWarn<CoLobTargetable>()) {
        m_savedPriority = targetable->m_priority;
        m_prioritySaved = true;
        targetable->m_priority = float(m_id - 200);
    }
    m_targetPiece = piece;
}

void CoTargetFlag::onKill()
{
    if (!m_targetPiece || !m_prioritySaved)
        return;
    if (auto* targetable = componentOf<CoLobTargetable>(m_targetPiece.get()))
        targetable->m_priority = m_savedPriority;
}
