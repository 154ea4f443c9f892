#pragma once
#include "base/Matrix.h"
#include "core/ComponentDecl.h"

#include <string>
#include <vector>

class GoTempl;
class SoundPlay;

// One point of the path the level tiles travel along: the two straight legs beside the wheel and
// the rim between them.
struct LevelSelectPathPoint {
    Vec2 position;
    // Scaled length of the segment to the next point; 0 for the last point.
    float length = 0;
    // Rotation of a tile at this point, radians.
    float angle = 0;
};

// The level select: every level is a tile riding a path around a big wheel, the current level at
// the bottom; the wheel and its gears turn with the position, a row of paper scrolls slides so the
// current level's paper stands at "attachPaper", and when the wheel stops a lens shows the level's
// medal and world, or a star-gate box when the player lacks the stars for it.
class CoLevelSelectMenu : public Component {
    HV_COMPONENT(CoLevelSelectMenu)
public:
    ~CoLevelSelectMenu() override;

    void start(int phase) override;
    void postStart(int phase) override;
    void think(float dt) override;
    void onKill() override;

    void setLevelTileTempl(GoTempl* templ);
    void setLevelLockedTileTempl(GoTempl* templ);
    void setPaperTempl(GoTempl* templ);

    // Moves the position by delta within the level range and lays out tiles, papers and the
    // spinning parts.
    void setPosition(float delta);
    void addPathPoint(const Vec2& point, float scale, float angle);
    // Position and tile angle at path parameter s; outside the path, the first point with angle 0.
    void evalPath(float s, Vec2& position, float& angle) const;
    // Turns the named descendant by turnsPerLevel whole turns per level of position.
    void spinPart(const std::string& name, float turnsPerLevel);

    void buildTiles();
    void buildPapers();
    void closeLens();
    void openLens();
    void showLens();
    void checkStarGate();

    // Held control: moves the target one level at once and arms the auto-repeat; a release of
    // any step control ends the repeat.
    void step(int direction, bool pressed);
    // Rolls the wheel to a reachable level; an index outside the level list changes nothing.
    void setTarget(int index);
    // Starts the level the wheel stands or rolls on, when the player has the stars for it.
    void onGo();
    // Enters the level on show although the player lacks the stars for it.
    void onSkip();
    // Opens the options menu over the level select.
    void onMenu();
    // Developer buttons, only with the configuration key "cheats": record the target level, or
    // every level, as beaten with gold and reload the level select.
    void addCheatButtons();
    void onBeatOne();
    void onBeatAll();

    // World index (world number - 1) of a level-info object, from its template name.
    static int levelWorldNumber(GameObject* level);
    // The world image of a level; worlds without an image of their own take the last world's.
    static std::string levelWorldImageTempl(GameObject* level);
    // One digit object per digit or "-" of text, chained through their "attachNext" children and
    // centred on attach.
    void buildNumberSprites(GameObject* attach, const std::string& prefix, const std::string& text);

    // The level at index m_target, or null when the list has none there.
    GameObject* targetLevel() const;

    StrongPtr<GoTempl> m_levelTileTempl;
    StrongPtr<GoTempl> m_levelLockedTileTempl;
    StrongPtr<GoTempl> m_paperTempl;
    StrongPtr<GameObject> m_lensMedal;
    StrongPtr<GameObject> m_lensArt;
    std::vector<LevelSelectPathPoint> m_path;
    float m_pathLength = 0;
    float m_bottomParam = 0;
    float m_tileSpacing = 0;
    std::vector<StrongPtr<GameObject>> m_tiles;
    std::vector<StrongPtr<GameObject>> m_levels;
    std::vector<StrongPtr<GameObject>> m_papers;
    float m_position = 0;
    float m_target = 0;
    int m_maxLevel = 0;
    float m_paperSpacing = 0;
    float m_repeatTime = 0;
    int m_repeatDir = 0;
    bool m_lensOpen = false;
    StrongPtr<SoundPlay> m_rotateSound;
    int m_stars = 0;
    StrongPtr<GameObject> m_starGate;

private:
    void stopRotateSound();
    // Binds the step actions and the step, Go and Menu buttons.
    void bindControls();
    // m_target moved by direction, kept within the reachable levels.
    void moveTarget(int direction);
};
using CoTemplCoLevelSelectMenu = CoTemplOf<CoLevelSelectMenu>;
