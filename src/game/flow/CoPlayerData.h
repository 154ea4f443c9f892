#pragma once
#include "core/ComponentDecl.h"

#include <map>
#include <string>
#include <vector>

class Env;

// The player's saved progress: levels started and won, the usage of each level's best result,
// the last level and ship. One object per environment, made from the template saved in the
// user's save folder ("/save/playerData/playerData"); every change is saved at once.
class CoPlayerData : public Component {
    HV_COMPONENT(CoPlayerData)
public:
    // The progress object of env, made on the first call there: from the saved template, or a new
    // one derived from "/templs/playerData/playerData" and saved at once. Null, after a report,
    // when that template is missing. A saved file that does not parse is kept aside first; one
    // that cannot be read is left as it is, and the new progress, which then carries the run's
    // progress from one environment to the next, is never saved.
    static GameObject* get(Env* env);
    // The CoPlayerData of get(env), or null.
    static CoPlayerData* of(Env* env);

    // Writes the eight values into the object's template and saves its file whole; false (after a
    // report) when it could not be written, the previous file then being kept.
    bool save();

    bool isLevelStarted(const std::string& key) const;
    bool isLevelBeaten(const std::string& key) const;
    // 99999 for a level without a recorded result.
    int usedMaterialOf(const std::string& key) const;
    int usedGunOf(const std::string& key) const;

    // Reads the current level's budgets (from the level-info object of the level logic) and the
    // pieces unlocked up to that level, once per object: a level loaded again gets a new object.
    void refreshLevelLimits();
    // The current level's budgets and whether a piece is unlocked in it (exact names); 0, 0 and
    // false when no level could be read.
    int getMaxMaterial();
    int getMaxGuns();
    bool isPieceUnlocked(const std::string& name);

    std::vector<std::string> m_startedLevels;
    std::vector<std::string> m_beatLevels;
    std::map<std::string, int> m_usedMaterial;
    std::map<std::string, int> m_usedGun;
    std::string m_lastShipName;
    int m_lastLevel = 0;
    int m_lastMaxLevel = 0;

    // Never saved; valid after refreshLevelLimits found a level.
    bool m_limitsRead = false;
    int m_maxMaterial = 0;
    int m_maxGuns = 0;
    std::vector<std::string> m_unlockedPieces;

    // The unlock messages the player has seen, saved as "shownUnlocks": each shows once, however
    // often its level is entered before it is won. A message is named by its piece, or by
    // "gunSlot:" and its level's key.
    std::vector<std::string> m_shownUnlocks;
    bool wasUnlockShown(const std::string& name) const;
    // Notes the message as seen and saves the progress.
    void markUnlockShown(const std::string& name);
};
using CoTemplCoPlayerData = CoTemplOf<CoPlayerData>;
