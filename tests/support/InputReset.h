#pragma once
// Lets go of the input a test left behind: every focus group and its handlers (a group and its
// handlers hold each other), the queued presses, then one poll so that the held states are fresh.
// Fixtures release the buttons and keys they press before calling it.
#include "platform/Input.h"
#include "platform/InputFocusGroup.h"

inline void clearTestInput()
{
    for (auto& group : focusStack())
        group->m_handlers.clear();
    focusStack().clear();
    inputQueue.clear();
    pollInput();
}
