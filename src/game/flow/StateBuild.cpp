/*
 * Starts the build step. It makes the ship builder from its template, in the level logic's
 * directory when there is one and in the root directory otherwise, then gives the camera the
 * builder's focus group as its controls and turns the ship indicators on. A missing template is
 * reported and nothing else happens.
 */
#include "flow/StateBuild.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "core/Env.h"
#include "core/GameObject.h"
#include "core/GoTempl.h"
#include "flow/CoCamera.h"
#include "flow/CoDirector.h"
#include "flow/CoLevelLogic.h"

namespace {

[[maybe_unused]] const bool s_stateBuildRegistered =
    (CoDirector::registerState("build", [] { return StrongPtr<DirectorState>(new StateBuild()); }), true);

const char* const kBuilderTempl = "/templs/builder/shipBuilder";

} // namespace

void StateBuild::enter(DirectorState*)
{
    GoTempl* templ = m_env->findTempl(kBuilderTempl);
    if (!templ) {
        reportError(formatString("Missing ship builder template %s", kBuilderTempl));
        return;
    }
    CoLevelLogic* logic = CoLevelLogic::find(m_env);
    EnvDir* dir = logic ? logic->m_owner->m_envDir : m_env->m_rootDir.get();
    StrongPtr<GameObject> builder = templ->instantiate(dir, true);
    if (CoCamera* camera = CoCamera::find(m_env)) {
        camera->setControlGo(builder->findDescendantWithComponent("focusGroup"));
        camera->m_showIndicators = true;
    }
}
