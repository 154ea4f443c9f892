#pragma once
#include "base/ParticleCounters.h"
