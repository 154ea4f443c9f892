/*
 * Gives a render node its owner and draw callback and adds it to the render world named by the
 * placement's space; with no owner or no environment the node keeps its callback but is filed
 * nowhere.
 */
#include "effects/EffectDraw.h"

#include "core/CoPlacement.h"
#include "core/Env.h"
#include "render/Renderable.h"
#include "render/WoGraphical.h"

void fileRenderNode(Renderable& node, GameObject* owner, CoPlacement* placement, std::function<void()> draw)
{
    node.m_owner = owner;
    node.m_draw = std::move(draw);
    if (Env* e = owner ? owner->env() : nullptr)
        e->getWoGraphical(placement ? placement->m_spaceName : std::string("default"))->addRenderable(&node);
}
