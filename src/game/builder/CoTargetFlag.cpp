/*
 * Ties a builder target flag to an enemy piece and keeps that piece's lob-target priority in step
 * with the flag's number. start hooks the builder-saveable's saved event and registers a thinker.
 * The first think runs the one name search, which hands any piece it finds to attach(piece).
 * attach(piece) records the piece's own priority, which setId overwrites and onKill restores, and
 * connects the piece's disconnected event so the flag is killed with it. onSaved writes the four
 * properties back under the same names they are read from here.
 */
#include "builder/CoTargetFlag.h"

#include "ai/CoLobTargetable.h"
#include "base/Format.h"
#include "core/CoTransformAttach.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "render/CoTextRender.h"
#include "ship/CoBuilderSaveable.h"
#include "ship/CoPiece.h"

HV_DEFINE_COMPONENT(CoTargetFlag)
{
    m_addToTypeList = true;
    requireComponent("transformAttach", &CoTargetFlag::m_transformAttach);
    requireComponent("builderSaveable", &CoTargetFlag::m_builderSaveable);
    addProperty("id", &CoTargetFlag::m_id);
    addProperty("forLevel", &CoTargetFlag::m_forLevel);
    addProperty("targetShipName", &CoTargetFlag::m_targetShipName);
    addProperty("targetName", &CoTargetFlag::m_targetName);
}

void CoTargetFlag::start(int)
{
    if (m_builderSaveable)
        m_builderSaveable->m_savedEvent->connect(m_owner, [this] { onSaved(); });
    registerThinker(4);
}

void CoTargetFlag::think(float)
{
    if (!m_attachTried)
        attach();
}

void CoTargetFlag::attach()
{
    // Set before any early return, so a failed search, even one with no environment, is never
    // tried again.
    m_attachTried = true;
    Env* e = env();
    if (!e)
        return;
    GameObject* ship = nullptr;
    for (const StrongPtr<GameObject>& go : e->gosWithComponent("ship")) {
        if (go && go->templName() == m_targetShipName) {
            ship = go.get();
            break;
        }
    }
    GameObject* piece = ship ? ship->findChild(m_targetName) : nullptr;
    if (piece)
        attach(piece);
}

void CoTargetFlag::attach(GameObject* piece)
{
    m_attachTried = true;
    if (!piece)
        return;
    // The strong hold is what the transform attach follows and what m_targetPiece keeps once
    // attaching ends.
    StrongPtr<GameObject> hold(piece);
    if (m_transformAttach)
        m_transformAttach->setTargetGo(hold);
    if (auto* targetable = piece->getComponentOrWarn<CoLobTargetable>()) {
        // Read before setId below overwrites it, so that onKill can give the piece back its own
        // value.
        m_savedPriority = targetable->m_priority;
        m_prioritySaved = true;
    }
    if (auto* coPiece = componentOf<CoPiece>(piece)) {
        GameObject* self = m_owner;
        coPiece->m_disconnectedEvent->connect(m_owner, [self] { self->kill(); });
    }
    m_targetPiece = hold;
    // Applies the current number at once: with id 2 the label reads "3" and the piece's priority
    // becomes -198.
    setId(m_id);
}

void CoTargetFlag::setId(int id)
{
    m_id = id;
    if (GameObject* label = m_owner ? m_owner->findChild("textName") : nullptr)
        if (auto* text = label->getComponentOrWarn<CoTextRender>())
            text->setText(formatString("%d", id + 1));
    // A piece without a lob targetable was reported when the flag attached; nothing to set.
    if (m_targetPiece && m_prioritySaved)
        if (auto* targetable = componentOf<CoLobTargetable>(m_targetPiece.get()))
            targetable->m_priority = float(id - 200);
}

void CoTargetFlag::onKill()
{
    if (m_targetPiece && m_prioritySaved)
        if (auto* targetable = componentOf<CoLobTargetable>(m_targetPiece.get()))
            targetable->m_priority = m_savedPriority;
    // Cleared even when nothing was restored, so a later call cannot write a stale value back.
    m_prioritySaved = false;
}

void CoTargetFlag::onSaved()
{
    GoTempl* templ = m_owner ? m_owner->templ() : nullptr;
    if (!templ)
        return;
    if (auto* t = dynamic_cast<CoTemplProps*>(templ->getOrCreateCoTempl(elementName()))) {
        t->setValue<std::string>("forLevel", m_forLevel);
        t->setValue<std::string>("targetShipName", m_targetShipName);
        t->setValue<std::string>("targetName", m_targetName);
        t->setValue<int>("id", m_id);
        t->m_inDocument = true;
    }
}
