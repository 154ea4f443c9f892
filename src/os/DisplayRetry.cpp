/*
 * Builds SDL's driver list from the environment: with both WAYLAND_DISPLAY and DISPLAY set it
 * gives "wayland,x11".
 */
#include "os/DisplayRetry.h"

#include <SDL.h>

namespace os {

std::string namedDisplayDrivers()
{
    std::string drivers;
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    const char* x11 = SDL_getenv("DISPLAY");
    if (wayland && *wayland)
        drivers = "wayland";
    if (x11 && *x11)
        drivers += drivers.empty() ? "x11" : ",x11";
    return drivers;
}

} // namespace os
