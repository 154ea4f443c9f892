#include "ship/CoPiece.h"

#include "base/Log.h"
#include "core/CoPlacement.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "physical/CoBody.h"
#include "physical/CoShapeSource.h"
#include "render/CoRenderLayer.h"
#include "ship/CoBuilderSaveable.h"
#include "ship/CoShip.h"
#include "ship/CoWeld.h"
#include "ship/FixedTempl.h"

#include <algorithm>

HV_DEFINE_COMPONENT(CoPiece)
{
    m_addToTypeList = true;
    requireComponent("placement", &CoPiece::m_placement);
    requireComponent("builderSaveable", &CoPiece::m_builderSaveable);
    requireComponent("renderLayer", &CoPiece::m_renderLayer);
    requireComponent("body", &CoPiece::m_body);
    requireComponent("shapeSource", &CoPiece::m_shapeSource);
    addProperty("crushEffectTempl", &CoPiece::setCrushEffectTempl);
    addProperty("deathEffectTempl", &CoPiece::setDeathEffectTempl);
    addProperty("debrisTempl", &CoPiece::setDebrisTempl);
    addProperty("fixedLayer", &CoPiece::m_fixedLayer);
    addProperty("materialEnabled", &CoPiece::m_materialEnabled);
    addProperty("costMaterial", &CoPiece::m_costMaterial);
    addProperty("costGun", &CoPiece::m_costGun);
    addProperty("cloneable", &CoPiece::m_cloneable);
    addProperty("crushDps", &CoPiece::m_crushDps);
    addProperty("thawRate", &CoPiece::m_thawRate);
    addProperty("freezeLevel", &CoPiece::m_freezeLevel);
    addProperty("ringMenuLabel", &CoPiece::m_ringMenuLabel);
    addProperty("ringMenuIcon", &CoPiece::setRingMenuIcon);
}

CoPiece::CoPiece() : m_disconnectedEvent(new Event) {}

void CoPiece::setCrushEffectTempl(GoTempl* t)
{
    m_crushEffectTempl = t;
}

void CoPiece::setDeathEffectTempl(GoTempl* t)
{
    m_deathEffectTempl = t;
}

void CoPiece::setDebrisTempl(GoTempl* t)
{
    m_debrisTempl = t;
}

void CoPiece::setRingMenuIcon(GoTempl* t)
{
    m_ringMenuIcon = t;
}

void CoPiece::start(int phase)
{
    if (GameObject* ship = m_owner->findAncestorWithComponent(CoShip::elementName()))
        if (auto* coShip = ship->getComponentOrWarn<CoShip>())
            coShip->addPiece(m_owner);
    if (m_builderSaveable)
        m_builderSaveable->m_removedEvent->connect(m_owner, [this] { onRemovedFromShip(); });
    if (m_fixedLayer != 0 && m_renderLayer) {
        m_renderLayer->m_layer = m_fixedLayer;
        m_renderLayer->m_layerChanged.fire(m_fixedLayer);
    }
}

std::vector<StrongPtr<GameObject>>& CoPiece::getWelds()
{
    std::erase_if(m_welds, [](const StrongPtr<GameObject>& w) { return w && w->isDestroyed(); });
    return m_welds;
}

void CoPiece::addWeld(GameObject* weld)
{
    m_welds.emplace_back(weld);
}

void CoPiece::removeWeld(GameObject* weld)
{
    auto it = std::find_if(m_welds.begin(), m_welds.end(),
                           [weld](const StrongPtr<GameObject>& w) { return w.get() == weld; });
    if (it != m_welds.end())
        m_welds.erase(it);
}

void CoPiece::collectWeldedGroup(std::vector<StrongPtr<GameObject>>& out)
{
    out.clear();
    // Depth first with an explicit stack of (object, next weld, next piece on that weld), so a
    // long chain of pieces cannot exhaust the call stack.
    struct Frame {
        CoPiece* piece;
        size_t weld = 0;
        size_t entry = 0;
    };
    auto visit = [&out](GameObject* go, std::vector<Frame>& stack) {
        CoPiece* piece = go ? go->getComponentOrWarn<CoPiece>() : nullptr;
        if (!piece || piece->m_visited)
            return;
        piece->m_visited = true;
        out.emplace_back(go);
        piece->getWelds();
        stack.push_back({piece});
    };
    std::vector<Frame> stack;
    visit(m_owner, stack);
    while (!stack.empty()) {
        Frame& f = stack.back();
        std::vector<StrongPtr<GameObject>>& welds = f.piece->m_welds;
        if (f.weld >= welds.size()) {
            stack.pop_back();
            continue;
        }
        CoWeld* weld = welds[f.weld] ? welds[f.weld]->getComponentOrWarn<CoWeld>() : nullptr;
        if (!weld || f.entry >= weld->m_pieces.size()) {
            ++f.weld;
            f.entry = 0;
            continue;
        }
        GameObject* next = weld->m_pieces[f.entry++].get();
        visit(next, stack);
    }
    for (const StrongPtr<GameObject>& go : out)
        if (auto* piece = go->getComponentOrWarn<CoPiece>())
            piece->m_visited = false;
}

void CoPiece::disconnect()
{
    if (!m_attached)
        logFormat("piece", "DISCONNECTING DISCONNECTED PIECE %s", m_owner->templName());
    m_attached = false;
    Env* e = env();
    m_detachTime = e ? e->m_time : 0.0f;
    if (GoTempl* effect = findFixedTempl(e, "/templs/vfx/disconnectedPiece"))
        effect->instantiateChild(m_owner, true);
    m_disconnectedEvent->fire();
}

void CoPiece::leaveWelds()
{
    // removePiece changes this piece's own list; the walk goes over a copy.
    std::vector<StrongPtr<GameObject>> welds = m_welds;
    for (size_t i = 0; i < welds.size();) {
        if (welds[i] && welds[i]->isDestroyed()) {
            welds.erase(welds.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (welds[i])
            if (auto* weld = welds[i]->getComponentOrWarn<CoWeld>())
                weld->removePiece(m_owner);
        ++i;
    }
}

void CoPiece::onRemovedFromShip()
{
    leaveWelds();
}
