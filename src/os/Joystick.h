#pragma once
#include <string>
#include <vector>

namespace os {

// One joystick found at start-up.
struct JoystickInfo {
    int id = 0;          // SDL device index
    std::string name;    // display name ("" when the system gives none)
    int numAxes = 0;
    int numButtons = 0;
};

// Lists the joysticks that can be opened, in device order.
std::vector<JoystickInfo> enumerateJoysticks();

} // namespace os
