#include "effects/CoParticleEmitter.h"

int particleEmitterUpdates = 0;
