/*
 * A developer tool: a press on a hovered object of another team finds the ship it belongs to. It
 * asks the game to edit the first template that ship's template lists, logging each outcome under
 * "builderCheat".
 */
#include "builder/CoBuilderToolEnemyEdit.h"

#include "base/Log.h"
#include "builder/CoShipBuilder.h"
#include "builder/ToolPress.h"
#include "core/GoTempl.h"
#include "flow/CoGame.h"
#include "ship/CoShip.h"
#include "ship/CoTeamOwned.h"

HV_DEFINE_COMPONENT(CoBuilderToolEnemyEdit) {}

void CoBuilderToolEnemyEdit::start(int)
{
    WeakPtr<CoBuilderToolEnemyEdit> self(this);
    connectToolPress(m_owner, [self](bool pressed) {
        if (CoBuilderToolEnemyEdit* tool = self.get())
            tool->onPress(pressed);
    });
    logLine("builderCheat", "Select enemy to edit");
}

void CoBuilderToolEnemyEdit::onPress(bool pressed)
{
    if (!pressed)
        return;
    CoShipBuilder* builder = CoShipBuilder::find(env());
    // Without a builder, nothing counts as hovered.
    GameObject* candidate = builder ? builder->hoverUnderPointer() : nullptr;
    // Objects of team 0 are left alone.
    if (!candidate || candidate->isDestroyed() || CoTeamOwned::teamOf(candidate) == 0)
        return;
    GameObject* ship = candidate->findAncestorWithComponent(CoShip::elementName());
    if (!ship) {
        logFormat("builderCheat", "%s is in no ship: nothing to edit", candidate->templName());
        return;
    }
    GoTempl* templ = ship->templ();
    if (!templ || templ->m_templs.empty()) {
        logFormat("builderCheat", "ship %s names no template to edit", ship->templName());
        return;
    }
    // The first name in the ship template's list is the one that is edited and logged.
    const std::string name = templ->m_templs.front();
    CoGame* game = CoGame::find(env());
    if (!game)
        return;
    game->editEnemyShip(name);
    logFormat("builderCheat", "editShip=%s", name);
}
