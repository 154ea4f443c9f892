/*
 * One shared RandomStream serves rand; srand restarts it from a new seed.
 */
#include "os/Random.h"

namespace os {

namespace {
RandomStream g_stream;
}

int rand()
{
    return g_stream.next();
}

void srand(unsigned seed)
{
    g_stream = RandomStream(seed);
}

} // namespace os
