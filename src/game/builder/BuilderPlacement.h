#pragma once
#include "core/GameObject.h"
#include "core/GoTempl.h"

#include <vector>

// Judges where the grab tool holds pieces and remakes the ship's joints after a drop. A
// placement is invalid while a held part overlaps what it must not or leaves the build zone; the
// overlap is then drawn by an object made from the invalid template. A valid placement shows a
// pulsing weld or motor preview at every rivet spot that joins held and unheld pieces.
class BuilderPlacement {
public:
    // Judges the held pieces against the ship's pieces at that clock (seconds), under the tool
    // object. True when a rivet spot joins a held piece to an unheld one (never while invalid).
    bool check(GameObject* tool, GameObject* ship, const std::vector<StrongPtr<GameObject>>& held, float clock);
    void removePreviews();
    // Kills and lets go of the object that draws the overlap.
    void removeInvalidShape();

    // Takes every weld and motor off the ship and makes one per rivet spot of its pieces: a
    // motor where a wheel takes part, a weld elsewhere. Without either joint template the joints
    // stay as they are (reported); false then.
    static bool rebuildJoints(GameObject* ship);
    // The pulse of a preview of template scale s at that clock.
    static float previewScale(float s, float clock);

    StrongPtr<GoTempl> m_invalidTempl;
    StrongPtr<GoTempl> m_futureMotor;
    StrongPtr<GoTempl> m_futureWeld;
    bool m_invalid = false;
    StrongPtr<GameObject> m_invalidShape;
    std::vector<StrongPtr<GameObject>> m_previews;

private:
    // A missing template is reported once per tool; the placement is judged all the same.
    bool m_invalidTemplReported = false;
    bool m_futureMotorReported = false;
    bool m_futureWeldReported = false;
};
