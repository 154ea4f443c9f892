/*
 * Builds the process-wide joypad list from the joysticks the os layer reports, giving each the
 * list's size at its push as its index, and prints their names.
 */
#include "platform/Joypad.h"

#include "os/Joystick.h"

#include <cstdio>
#include <utility>

Joypad::Joypad(int index, int id, std::string name, int numAxes, int numButtons)
    : m_index(index), m_id(id), m_name(std::move(name)), m_numAxes(numAxes), m_numButtons(numButtons)
{
}

std::vector<StrongPtr<Joypad>>& joypads()
{
    static std::vector<StrongPtr<Joypad>> list;
    return list;
}

void enumerateJoypads()
{
    for (const os::JoystickInfo& j : os::enumerateJoysticks()) {
        int index = int(joypads().size());
        joypads().push_back(StrongPtr<Joypad>(new Joypad(index, j.id, j.name, j.numAxes, j.numButtons)));
    }
}

void printJoypadNames()
{
    for (const auto& pad : joypads()) {
        std::printf("%s\n", pad->m_name.c_str());
        // Printing stops after the first name containing XBOX, so later pads are not printed.
        if (pad->m_name.find("XBOX") != std::string::npos)
            break;
    }
    std::fflush(stdout);
}
