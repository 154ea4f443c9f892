#pragma once
#include "core/ComponentDecl.h"

#include <string>

class CoTextRender;

// Shows on its object's text the time that has passed on the environment clock since it first
// ran, as minutes, seconds and hundredths. It never stops; while its object is inactive the text
// stays and the time keeps counting from the same start.
class CoLevelTimer : public Component {
    HV_COMPONENT(CoLevelTimer)
public:
    void start(int phase) override;
    void think(float dt) override;

    // "m:ss.hh"; the minutes are not wrapped into hours.
    static std::string formatElapsed(float seconds);

    CoTextRender* m_textRender = nullptr;
    // Clock time at which timing began; 0 while not taken yet.
    float m_startTime = 0;
};
using CoTemplCoLevelTimer = CoTemplOf<CoLevelTimer>;
