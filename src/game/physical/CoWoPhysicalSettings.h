#pragma once
#include "core/ComponentDecl.h"
#include "core/BitCollection.h"

// A level's physics settings: gravity and the world's four collision filter words, handed to the
// environment's physics world when the component starts.
class CoWoPhysicalSettings : public Component {
    HV_COMPONENT(CoWoPhysicalSettings)
public:
    void start(int phase) override;

    void setPhysicalBits(const CollisionBits& bits) { m_physicalBits = CollisionBits::apply(bits, m_physicalBits); }
    void setFilterGroupExcludeBits(const CollisionBits& bits)
    {
        m_filterGroupExcludeBits = CollisionBits::apply(bits, m_filterGroupExcludeBits);
    }
    void setFilterGroupExcludeBits2(const CollisionBits& bits)
    {
        m_filterGroupExcludeBits2 = CollisionBits::apply(bits, m_filterGroupExcludeBits2);
    }
    void setFilterGroupIncludeBits(const CollisionBits& bits)
    {
        m_filterGroupIncludeBits = CollisionBits::apply(bits, m_filterGroupIncludeBits);
    }

    // Design units per second squared; the world's own default unless a template sets it.
    Vec2 m_gravity{0, 200};
    unsigned m_physicalBits = 0;
    unsigned m_filterGroupExcludeBits = 0;
    unsigned m_filterGroupExcludeBits2 = 0;
    unsigned m_filterGroupIncludeBits = 0;
};
using CoTemplCoWoPhysicalSettings = CoTemplOf<CoWoPhysicalSettings>;
