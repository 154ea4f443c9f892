/*
 * Removes the hovered part of the edited ship when the tool's press arrives. The builder supplies
 * the hovered object and the ship, and the part's saveable component takes it out of both.
 */
#include "builder/CoBuilderToolDelete.h"

#include "builder/CoShipBuilder.h"
#include "builder/ToolPress.h"
#include "platform/Sound.h"
#include "ship/CoBuilderSaveable.h"
#include "ship/CoTeamOwned.h"

HV_DEFINE_COMPONENT(CoBuilderToolDelete) {}

void CoBuilderToolDelete::start(int)
{
    // A weak pointer, so a press that arrives after the tool is gone does nothing.
    WeakPtr<CoBuilderToolDelete> self(this);
    connectToolPress(m_owner, [self](bool pressed) {
        if (CoBuilderToolDelete* tool = self.get())
            tool->onPress(pressed);
    });
}

void CoBuilderToolDelete::onPress(bool pressed)
{
    if (!pressed)
        return;
    CoShipBuilder* builder = CoShipBuilder::find(env());
    if (!builder)
        return;
    // Held strongly so the part stays alive through the hover and select resets until its removal.
    StrongPtr<GameObject> candidate(builder->hoverUnderPointer());
    GameObject* ship = builder->m_ship.get();
    if (!candidate || candidate->isDestroyed() || !ship || ship->isDestroyed())
        return;
    if (candidate->templName() == "root" || CoTeamOwned::teamOf(candidate.get()) != CoTeamOwned::teamOf(ship))
        return;
    auto* saveable = candidate->getComponentOrWarn<CoBuilderSaveable>();
    if (!saveable)
        return;
    playSfx("pieceDelete");
    // The builder lets go of the part first: its highlights would otherwise be kept on a dead object.
    if (builder->m_selected == candidate)
        builder->select(nullptr);
    builder->hover(nullptr);
    saveable->removeFromShip();
}
