#pragma once
#include "core/ComponentDecl.h"

#include <string>
#include <utility>
#include <vector>

class Env;
class GoTempl;
class TemplDir;

// What the data says about one playable level (name, builder budget, unlocked pieces, medal
// thresholds, stars to enter) and what the saved progress says about it (started, beaten, best
// tier). Level-info objects are made from "/templs/levelInfos"; their ordered list indexes every
// level of the game.
class CoLevelInfo : public Component {
    HV_COMPONENT(CoLevelInfo)
public:
    // One template of the list sort: its name read as world number and level number.
    struct LevelOrderEntry {
        GoTempl* templ;
        int first;
        int second;
    };

    // The level-info objects of env in world and level order, built on the first call in an
    // environment and kept by that environment; empty, after a report, without
    // "/templs/levelInfos", or without an environment.
    static std::vector<StrongPtr<GameObject>>& levels(Env* env);
    // The list levels built in env, or null when it is not built there: for code that must not
    // build it (building makes objects, and reports what is missing).
    static const std::vector<StrongPtr<GameObject>>* builtLevels(Env* env);
    // The level as the player knows it: its number and its name ("1-1, Alpha"), the name from
    // the strings file ("levelName1-1") or else the level's own.
    std::string playerName() const;
    // "1-10" -> (1, 10): the first two parts between runs of "-", read with atoi; 0 when missing.
    static std::pair<int, int> levelOrderOf(const std::string& templName);
    static bool levelOrderLess(const LevelOrderEntry& a, const LevelOrderEntry& b);
    // The display name without white space, its first letter lower-cased: "Big Fish" -> "bigFish".
    static std::string keyOf(const std::string& displayName);
    // A key that could leave its folder when it names a path: it holds "/", "\" or a control
    // character.
    static bool isSafeKey(const std::string& key);
    // The level key a level folder stands for: "world1_03_bigFish/" -> "bigFish".
    static std::string levelNameOfDir(const std::string& dirName);

    // 2 gold, 1 silver, 0 bronze; a result's tier is the lower of its material and gun tiers.
    int materialTier(int material) const;
    int gunTier(int guns) const;
    int tier(int material, int guns) const;

    // The relative path ("/levels/spLevels/production/.../NN_key/") of the level's template
    // folder, "" when no folder matches the key or the production folder is missing.
    std::string levelPath();
    // "newPieces" split at white space, once.
    const std::vector<std::string>& newPieceList();

    const std::string& key() const { return m_key; }
    // False when the key must not name a file or folder (reported when the level started).
    bool isKeySafe() const { return m_keySafe; }
    bool isStarted() const { return m_started; }
    bool wasStartedAtLoad() const { return m_startedAtLoad; }
    bool isBeaten() const { return m_beaten; }
    bool wasBeatenAtLoad() const { return m_beatenAtLoad; }
    int bestTier() const { return m_bestTier; }

    // Appends the key to the progress's started levels and saves, once.
    void markStarted();
    // Records a won result: beaten, and the usage when the tier is at least the best so far.
    void recordResult(int material, int guns);

    // The key and the progress of the level.
    void start(int phase) override;

    std::string m_displayName;
    int m_maxMaterial = 0;
    int m_maxGuns = 0;
    std::string m_newPieces;
    int m_goldGun = 0;
    int m_goldMaterial = 0;
    int m_silverGun = 0;
    int m_silverMaterial = 0;
    int m_starsToEnter = 0;

    bool m_newPiecesParsed = false;
    std::vector<std::string> m_newPieceList;
    std::string m_key;
    bool m_keySafe = true;
    bool m_started = false;
    bool m_startedAtLoad = false;
    bool m_beaten = false;
    bool m_beatenAtLoad = false;
    int m_bestTier = 0;
};
using CoTemplCoLevelInfo = CoTemplOf<CoLevelInfo>;
