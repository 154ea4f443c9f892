#include "swf/CoSwfRender.h"

#include "core/CoPlacement.h"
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
