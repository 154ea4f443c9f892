#include "effects/CoParticleSystem.h"
