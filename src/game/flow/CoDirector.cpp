#include "flow/CoDirector.h"

#include "core/Env.h"

bool CoDirector::isEnemyEditMode(Env* env)
{
    if (!env)
        return false;
    for (const StrongPtr<GameObject>& go : env->gosWithComponent(elementName()))
        if (auto* d = go->getComponentOrWarn<CoDirector>(elementName()); d && d->m_enemyEditMode)
            return true;
    return false;
}

HV_DEFINE_COMPONENT(CoDirector)
{
    m_addToTypeList = true;
}
