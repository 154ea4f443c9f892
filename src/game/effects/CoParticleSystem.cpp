#include "effects/CoParticleSystem.h"

int particleUpdates = 0;
