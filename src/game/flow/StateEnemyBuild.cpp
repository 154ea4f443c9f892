/*
 * Opens the ship builder on an enemy ship of the level. enter stops the physics, finds the live
 * ship whose template's first parent is enemyEditShipName, and resolves that name from the ship's
 * own folder or the root one. Only when both are found is the old ship killed and replaced, in the
 * same folder and at the old placement, by an initialised instance of the resolved template. The
 * builder is made where StateBuild makes it and is given that ship and the grab tool; the camera
 * gets its controls and moves to the ship's centre.
 */
#include "flow/StateEnemyBuild.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "builder/CoShipBuilder.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/GameObject.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "flow/CoCamera.h"
#include "flow/CoDirector.h"
#include "flow/CoLevelLogic.h"
#include "physical/WoPhysical.h"
#include "ship/CoShip.h"

namespace {

[[maybe_unused]] const bool s_stateEnemyBuildRegistered =
    (CoDirector::registerState("enemyBuild", [] { return StrongPtr<DirectorState>(new StateEnemyBuild()); }), true);

const char* const kShipBuilderTempl = "/templs/builder/shipBuilder";

// The first ship of the level whose template's first parent is the named one.
StrongPtr<GameObject> findEditedShip(Env* env, const std::string& name)
{
    // Destroyed ships are skipped. When several ships share the parent, the first one listed wins.
    for (const StrongPtr<GameObject>& go : env->gosWithComponent(CoShip::elementName())) {
        if (!go || go->isDestroyed())
            continue;
        GoTempl* templ = go->templ();
        // The parent's name is compared as written in the template, not as resolved.
        if (templ && !templ->m_templs.empty() && templ->m_templs.front() == name)
            return go;
    }
    return StrongPtr<GameObject>();
}

GoTempl* resolveShipTempl(Env* env, EnvDir* dir, const std::string& name)
{
    TemplDir* templDir = dir ? dir->templDir() : nullptr;
    if (!templDir)
        templDir = env->m_rootTemplDir.get();
    try {
        // A missing template gives null whether resolving throws or returns null.
        return templDir ? templDir->resolveTemplPath(name, nullptr) : nullptr;
    } catch (const TemplNotFoundException&) {
        return nullptr;
    }
}

} // namespace

void StateEnemyBuild::enter(DirectorState*)
{
    Env* env = m_env;
    if (WoPhysical* physics = env->woPhysical())
        physics->m_active = false;

    StrongPtr<GameObject> old = findEditedShip(env, enemyEditShipName);
    if (!old) {
        reportAssertion("editShip", __FILE__, __LINE__);
        return;
    }
    EnvDir* dir = old->m_envDir;
    CoPlacement* oldPlacement = old->getPlacement();
    // The transform is read before the old ship is killed; identity when it has no placement.
    const Mat3 transform = oldPlacement ? oldPlacement->parallaxedTransform() : Mat3::identity();
    GoTempl* shipTempl = resolveShipTempl(env, dir, enemyEditShipName);
    if (!shipTempl) {
        // The level keeps its ship rather than lose it to a template that is not there.
        reportError(formatString("Enemy ship template %s not found", enemyEditShipName));
        return;
    }
    // The old ship goes only once its replacement template is known.
    old->kill();
    old = nullptr;

    StrongPtr<GameObject> ship = shipTempl->instantiate(dir, false);
    // If instantiation fails, no builder is made and the physics stays off.
    if (!ship)
        return;
    if (CoPlacement* placement = ship->getPlacement())
        placement->setTransform(transform);
    ship->init();

    GoTempl* builderTempl = env->findTempl(kShipBuilderTempl);
    if (!builderTempl) {
        reportError(formatString("Missing ship builder template %s", kShipBuilderTempl));
        return;
    }
    CoLevelLogic* logic = CoLevelLogic::find(env);
    EnvDir* builderDir = logic ? logic->m_owner->m_envDir : env->m_rootDir.get();
    StrongPtr<GameObject> builderGo = builderTempl->instantiate(builderDir, true);
    if (auto* builder = componentOf<CoShipBuilder>(builderGo.get())) {
        builder->m_ship = ship;
        builder->setTool("grab");
    }
    if (CoCamera* camera = CoCamera::find(env)) {
        camera->setControlGo(builderGo ? builderGo->findDescendantWithComponent("focusGroup") : nullptr);
        camera->m_showIndicators = true;
        if (auto* coShip = componentOf<CoShip>(ship.get())) {
            const Rect box = coShip->getBounds();
            // The midpoint of the box: (100,200)-(300,600) sends the camera to (200,400).
            if (box.x0 <= box.x1)
                camera->moveTo(Vec2((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2), 0.5f, 0);
        }
    }
}
