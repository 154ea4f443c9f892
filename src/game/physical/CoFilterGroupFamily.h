#pragma once
#include "core/ComponentDecl.h"

// Gives every body in the object's subtree one collision group: bodies take the group of the
// outermost family above them when they start.
class CoFilterGroupFamily : public Component {
    HV_COMPONENT(CoFilterGroupFamily)
public:
    void start(int phase) override {}
    void setFilterGroup(int group) { m_filterGroup = group; }
    int filterGroup() const { return m_filterGroup; }

    // 0: no group.
    int m_filterGroup = 0;
};
using CoTemplCoFilterGroupFamily = CoTemplOf<CoFilterGroupFamily>;
