#pragma once
#include "core/ComponentDecl.h"

// Wires the options menu: labels its widgets, shows the sound, music and full-screen settings
// in three check boxes and writes changes back, connects the exit-level, quit, credits and close
// buttons (the close box, Esc's cancel in the menu's template, closes it), and scrolls the
// credits that the credits button opens.
class CoOptionsMenu : public Component {
    HV_COMPONENT(CoOptionsMenu)
public:
    static constexpr float kCreditsScrollEnd = 30.0f;
    static constexpr float kCreditsEnd = 36.0f;

    void start(int phase) override;
    void think(float dt) override;

    void onMuteSound();
    void onMuteMusic();
    void onFullscreen();
    void onCredits();

    StrongPtr<GameObject> m_credits;
    float m_creditsTime = 0;
};
using CoTemplCoOptionsMenu = CoTemplOf<CoOptionsMenu>;
