#pragma once
#include "core/ComponentDecl.h"

#include <string>

// The closing panel of the score-attack mode: fills its labels one after another, counting each
// figure up with a short pause and a whack between the stages. One button closes the panel, the
// other opens the leaderboard over it. The figures are fixed demonstration values.
class CoScoreAttackEnd : public Component {
    HV_COMPONENT(CoScoreAttackEnd)
public:
    static constexpr const char* kLeaderboardTempl = "/templs/ui/scoreAttack/leaderboard";
    static constexpr float kStageDelay = 0.33f;

    void start(int phase) override;
    void think(float dt) override;

    void onLevelSelect();
    void onLeaderboard();

    int m_guns = 0;
    int m_ships = 0;
    int m_damage = 0;
    float m_delay = 0;

private:
    // One count step towards the final value; true once it is reached (the stage is over).
    bool countUp(int& shown, int final, float dt, const char* label, const char* text, const char* countLabel,
                 const char* scoreLabel, int score);
    void finishStage();
};
using CoTemplCoScoreAttackEnd = CoTemplOf<CoScoreAttackEnd>;

// The same grouping as the leaderboard's: 11121 gives "11,121".
std::string formatScore(int value);
