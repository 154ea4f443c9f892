#pragma once
#include "base/Matrix.h"
#include "core/ComponentDecl.h"

// The builder's highlight of a piece (or target flag) the player can point at. The builder and
// the grab tool set five flags; they choose one of six modes, each a colour add and a colour
// scale offset given to the object and all its descendants. Hovering fades in, then pulses;
// every other mode is steady. The builder's pointer pick looks for this component.
class CoBuilderSelectable : public Component {
    HV_COMPONENT(CoBuilderSelectable)
public:
    enum Phase { kSteady = 0, kFadeIn = 1, kPulse = 2 };

    void start(int phase) override;
    void think(float dt) override;

    // Each stores its flag and updates the mode only when the value changes.
    void markHovered(bool on);
    void markSelected(bool on);
    void markGrabbed(bool on);
    void markValid(bool on);
    // Stores the flag and updates the mode every time.
    void markAttached(bool on);
    bool isAttached() const { return m_attached; }

    void updateMode();
    // Enters a mode through its phase; the hovered mode fades in from mode 0, else pulses at once.
    void setMode(int mode);
    // Tints the object tree with the current mode at that fraction of full strength.
    void applyHighlight(float factor);

    // A mode's colour add and colour scale offset.
    static Vec4 modeAdd(int mode);
    static Vec4 modeScaleOffset(int mode);

    bool m_hovered = false;
    bool m_selected = false;
    bool m_grabbed = false;
    bool m_valid = true;
    bool m_attached = true;
    int m_mode = 0;
    int m_phase = kSteady;
    float m_time = 0;

private:
    bool m_thinking = false;
};
using CoTemplCoBuilderSelectable = CoTemplOf<CoBuilderSelectable>;
