#include "os/Random.h"

namespace os {

namespace {
unsigned g_state = 1;
}

int rand()
{
    g_state = g_state * 214013u + 2531011u;
    return int((g_state >> 16) & 0x7fff);
}

void srand(unsigned seed)
{
    g_state = seed;
}

} // namespace os
