#include "swf/CoSwfRender.h"

#include "core/CoPlacement.h"
#include "render/CoSpriteRender.h"
#include "swf/CoSwfSource.h"

HV_DEFINE_COMPONENT(CoSwfRender)
{
    requireComponent("placement", &CoSwfRender::m_placement);
    requireComponent("swfSource", &CoSwfRender::m_swfSource);
    addProperty("outlineColor", &CoSwfRender::m_outlineColor);
    addProperty("scale", &CoSwfRender::setScale);
    addProperty("scaleV", &CoSwfRender::m_scaleV);
    addProperty("useShape", &CoSwfRender::m_useShape);
    addProperty("shapeGo", &CoSwfRender::m_shapeGo);
    addProperty("colorScale", &CoSwfRender::m_colorScale);
    addProperty("colorAdd", &CoSwfRender::m_colorAdd);
    addProperty("instanceable", &CoSwfRender::m_instanceable);
    addProperty("swfOverrideExtraScale", &CoSwfRender::m_swfOverrideExtraScale);
}

namespace {
template <class Set>
void setColorRecursive(GameObject* go, const Set& set)
{
    if (!go)
        return;
    auto swf = go->m_components.find(CoSwfRender::elementName());
    if (swf != go->m_components.end())
        if (auto* render = dynamic_cast<CoSwfRender*>(swf->second.get()))
            set(render->m_colorScale, render->m_colorAdd);
    auto sprite = go->m_components.find(CoSpriteRender::elementName());
    if (sprite != go->m_components.end())
        if (auto* render = dynamic_cast<CoSpriteRender*>(sprite->second.get()))
            set(render->m_colorScale, render->m_colorAdd);
    for (size_t i = 0; i < go->m_children.size(); ++i)
        setColorRecursive(go->m_children[i].get(), set);
}
} // namespace

void setColorScaleRecursive(GameObject* go, const Vec4& color)
{
    setColorRecursive(go, [&color](Vec4& scale, Vec4&) { scale = color; });
}

void setColorAddRecursive(GameObject* go, const Vec4& color)
{
    setColorRecursive(go, [&color](Vec4&, Vec4& add) { add = color; });
}
