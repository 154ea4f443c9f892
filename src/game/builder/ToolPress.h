#pragma once
#include <functional>

class GameObject;

// Connects handler to the press event of the "uiTarget" nearest to the tool object (the object
// itself or an ancestor), owned by the tool object; false, after a report, when there is none.
bool connectToolPress(GameObject* tool, std::function<void(bool pressed)> handler);
