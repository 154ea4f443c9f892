/*
 * Finds the uiTarget component at or above a builder tool object and connects a press handler to
 * its press event, with the tool as the connection's owner. It returns false when there is no tool
 * or no target.
 */
#include "builder/ToolPress.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "core/GameObject.h"
#include "ui/CoUiTarget.h"

#include <utility>

bool connectToolPress(GameObject* tool, std::function<void(bool pressed)> handler)
{
    if (!tool)
        return false;
    GameObject* targetGo = tool->findAncestorWithComponent(CoUiTarget::elementName());
    if (!targetGo) {
        reportError(formatString("Builder tool %s has no uiTarget at or above it", tool->templName()));
        return false;
    }
    auto* target = targetGo->getComponentOrWarn<CoUiTarget>();
    if (!target)
        return false;
    target->m_pressEvent->connect(tool, std::move(handler));
    return true;
}
