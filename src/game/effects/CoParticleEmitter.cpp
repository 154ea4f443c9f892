#include "effects/CoParticleEmitter.h"
