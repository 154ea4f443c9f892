#pragma once
#include "core/ComponentDecl.h"

#include <string>

class CoBuilderSaveable;
class CoTransformAttach;

// A numbered marker that the player pins on an enemy piece in the builder: the player's ship aims
// first at the piece whose flag has the lowest id. The flag finds its piece once, by the template
// names of the ship and of the piece, then follows it, shows id + 1 and lends the piece's aiming
// priority the value id - 200 until it dies. It is saved with the player's ship. The environment
// lists every flag.
class CoTargetFlag : public Component {
    HV_COMPONENT(CoTargetFlag)
public:
    void start(int phase) override;
    // The first think looks for the piece, once.
    void think(float dt) override;
    // Gives the marked piece its old priority back.
    void onKill() override;

    // The one search for the piece: the first listed ship of that template name, its direct
    // child of the piece's name. Without either the flag stays unattached for good.
    void attach();
    // Marks that piece: follows it, dies when it is cut off from its ship, keeps its priority
    // and shows the number. A piece without a lob targetable is reported and its priority is
    // left alone.
    void attach(GameObject* piece);
    // Stores the number, shows id + 1 and, while a piece is marked, sets its priority.
    void setId(int id);
    // The saved event of the builder-saveable sibling: the four values go into the flag's
    // template.
    void onSaved();

    CoTransformAttach* m_transformAttach = nullptr;
    CoBuilderSaveable* m_builderSaveable = nullptr;
    int m_id = -1;
    // Written and saved, never read: the level the flag was placed for.
    std::string m_forLevel;
    std::string m_targetShipName;
    std::string m_targetName;
    StrongPtr<GameObject> m_targetPiece;
    bool m_attachTried = false;
    float m_savedPriority = 0;

private:
    // Whether m_savedPriority holds the piece's own value (its lob targetable was found).
    bool m_prioritySaved = false;
};
using CoTemplCoTargetFlag = CoTemplOf<CoTargetFlag>;
