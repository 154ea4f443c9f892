#pragma once
#include "base/RefCounted.h"

#include <string>
#include <vector>

// A joystick found at start-up. The list is made once; no joystick is read during play.
class Joypad : public RefCounted {
public:
    Joypad(int index, int id, std::string name, int numAxes, int numButtons);

    int m_index;       // place in the joypad list
    int m_id;          // the system's joystick id
    std::string m_name;
    int m_numAxes;
    int m_numButtons;
};

// The joypads in the order found.
std::vector<StrongPtr<Joypad>>& joypads();
// Lists the joysticks that can be opened (called once at start-up by initInput).
void enumerateJoypads();
// Prints the names one per line up to the first that contains "XBOX", the pad the game uses.
void printJoypadNames();
