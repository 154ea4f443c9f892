#pragma once
#include "core/ComponentDecl.h"

#include <set>
#include <string>

class CoFocusGroup;
class GoTempl;
class InputFocusGroup;

// The level's ship editor, on the root of the builder template. While a live object carries it,
// the ship is being built: it finds the ship the player edits, owns exactly one tool object under
// its "buildSpace" (switched while the tool actions are held), keeps the hovered and selected
// objects with their highlights, and shows one info box. Parts that fall apart meanwhile are taken
// out of the ship's template rather than only killed. Killing it lets the physics world step again.
//
// Its object provides, by name: a child "hud" with the focus group of its actions, a descendant
// "buildSpace" that parents the tool, and a descendant "infoBox", the first info box.
class CoShipBuilder : public Component {
    HV_COMPONENT(CoShipBuilder)
public:
    // What showInfo shows.
    enum InfoKind {
        kInfoResources = 0, // the resource display: the ship's usage against the medal thresholds
        kInfoTrayPiece = 1, // a tray piece: the piece information of its current piece template
        kInfoPiece = 2,     // a piece on a ship: the piece information of its own template
    };

    // The builder of the environment (the first live object with a "shipBuilder"), or null.
    static CoShipBuilder* find(Env* env);

    void start(int phase) override;
    void postStart(int phase) override;
    void think(float dt) override;
    void onKill() override;

    // Kills the current tool and makes a fresh one from "/templs/builder/tools/<name>" under the
    // build space; every call makes a new object. Clears the held action.
    void setTool(const std::string& name);
    // Makes obj (or nothing) the selected object and shows its piece information.
    void select(GameObject* obj);
    // Makes obj (or nothing) the hovered object.
    void hover(GameObject* obj);
    // Shows obj's information of that kind in the info box, unless obj is null or already shown.
    void showInfo(GameObject* obj, int kind);
    // Looks for the player's ship by the filter group of "/playerShip/ship", takes off it the pieces
    // that lie far outside the build area (leaveOutStrayPieces; not in the enemy-edit mode), then
    // sets the grab tool.
    void findShip();
    // Marks the selectable object under the pointer as hovered; a piece also gets the info box.
    void updateHover();
    // Hovers the piece or flag under the pointer (inputMouse) now and returns it: the tools ask
    // for it when a press comes, which may come with the pointer's move in the same frame. Over
    // the builder's own controls (the left bar with its panel and widgets, the go button) the
    // pointer is on the control, not on what lies behind it in the world, and under a box or menu
    // it is the box's: nothing is hovered, lit or told in the info box.
    GameObject* hoverUnderPointer();
    // Whether the pointer ("ui" units) is over the world, not over one of the builder's controls:
    // the build space is the pointer target under it. A builder without a build space target has
    // no controls over the world. Never while a box or menu lies over the builder (the options
    // menu, the clear box): the pointer is theirs, wherever it is, and points at no piece under
    // them.
    bool pointerOverWorld(const Vec2& pointer);
    // A tool action was pressed: sets the tool unless another held tool is active.
    void onToolAction(const std::string& toolName, const std::string& heldAction);

    // The ship being edited, the current tool object, the selected and hovered objects.
    GameObject* getShip() const { return m_ship.get(); }
    GameObject* getTool() const { return m_tool.get(); }
    GameObject* getSelected() const { return m_selected.get(); }
    GameObject* getHovered() const { return m_hovered.get(); }
    // The parent of the tool objects, or null when the template lacks it.
    GameObject* buildSpace() const;
    // The input focus group of the builder's actions (the "hud" child's), or null.
    InputFocusGroup* focusGroup() const;

    // Info box panels, made beside the builder's current info box (same parent, same child
    // offset) and initialised; null when the builder has no info box or the panel template is
    // missing. The subject of the resource information is not otherwise used.
    static StrongPtr<GameObject> makeResourceInfo(GameObject* subject, GameObject* builderGo);
    static StrongPtr<GameObject> makePieceInfo(GoTempl* pieceTempl, GameObject* builderGo);
    // Plays "off" on each of the panel's "ballistic", "fire", "explosive" and "crush" icons whose
    // flag is set, "on" on the others.
    static void setMaterialIcons(GameObject* panel, bool ballisticOff, bool fireOff, bool explosiveOff,
                                 bool crushOff);

    StrongPtr<GameObject> m_ship;
    StrongPtr<GameObject> m_selected;
    StrongPtr<GameObject> m_hovered;
    // The action that keeps the current tool alive while held; "" when none.
    std::string m_heldAction;
    StrongPtr<GameObject> m_infoSubject;
    StrongPtr<GameObject> m_infoBox;
    StrongPtr<GameObject> m_tool;

    // Reports a data fault of this builder once per key: a pass that meets it again stays quiet.
    void reportOnce(const std::string& key, const std::string& message);
    // A tutorial tip that points into the info box keeps it shown while it holds it (the calls
    // pair up); otherwise the box is shown only while something under the pointer asks for it.
    void holdInfo(bool hold);
    // Whether the info box is shown.
    bool infoShown() const;

private:
    // The panel replaces the info box; a null panel leaves everything as it is.
    void replaceInfoBox(const StrongPtr<GameObject>& panel, GameObject* subject);
    // Reports a missing part of the builder's object once per name.
    void reportMissingOnce(const std::string& what);

    // Shows the info box, or hides it until it is asked for again.
    void showInfoBox(bool shown);

    std::set<std::string> m_reported;
    // Set by every request for the info box (hover, selection, the left bar's hovers) and read and
    // cleared by the builder's think, which comes first in each pass: the requests of the later
    // thinkers of one pass (the left bar's) are seen at the next.
    bool m_infoAsked = false;
    int m_infoHolds = 0;
    bool m_reportedNoShip = false;
    bool m_thinking = false;
};
using CoTemplCoShipBuilder = CoTemplOf<CoShipBuilder>;
