#include "weapons/CoGunManager.h"

CoGunManager::CoGunManager() : m_chooseTargetEvent(new Event) {}

HV_DEFINE_COMPONENT(CoGunManager) {}
