#pragma once
#include "core/ComponentDecl.h"

class CoUiTarget;

// Makes its own object the cursor object of the nearest target at or above it: shown only while
// that target is hovered.
class CoUiTargetCursor : public Component {
    HV_COMPONENT(CoUiTargetCursor)
public:
    void start(int phase) override;

    // The sibling target, if any; the start hook walks up from the object instead.
    CoUiTarget* m_uiTarget = nullptr;
};
using CoTemplCoUiTargetCursor = CoTemplOf<CoUiTargetCursor>;
