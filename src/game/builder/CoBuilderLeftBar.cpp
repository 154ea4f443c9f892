#include "builder/CoBuilderLeftBar.h"

HV_DEFINE_COMPONENT(CoBuilderLeftBar)
{
    m_addToTypeList = true;
}
