#pragma once
#include "core/ComponentDecl.h"

class CoUiButton;

// Turns a button of the builder's controls into the one that ends building: a press asks the
// level's director for its battle intro. Whether the ship is ready is the director's business.
class CoBuilderHudButtonGo : public Component {
    HV_COMPONENT(CoBuilderHudButtonGo)
public:
    // Connects to the sibling button's press; without one it reports and connects nothing.
    void start(int phase) override;
    void onPressed();

    CoUiButton* m_uiButton = nullptr;
};
using CoTemplCoBuilderHudButtonGo = CoTemplOf<CoBuilderHudButtonGo>;
