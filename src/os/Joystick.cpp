#include "os/Joystick.h"

#include <SDL.h>

namespace os {

std::vector<JoystickInfo> enumerateJoysticks()
{
    std::vector<JoystickInfo> out;
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
        return out;
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        // A device that cannot be opened is skipped, like one whose state cannot be read.
        SDL_Joystick* j = SDL_JoystickOpen(i);
        if (!j)
            continue;
        JoystickInfo info;
        info.id = i;
        const char* name = SDL_JoystickName(j);
        info.name = name ? name : "";
        info.numAxes = SDL_JoystickNumAxes(j);
        info.numButtons = SDL_JoystickNumButtons(j);
        SDL_JoystickClose(j);
        out.push_back(info);
    }
    return out;
}

} // namespace os
