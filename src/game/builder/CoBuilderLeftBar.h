#pragma once
#include "base/Rect.h"
#include "core/ComponentDecl.h"
#include "core/GoEvent.h"

#include <set>
#include <string>
#include <vector>

class GoTempl;

// The panel at the builder's left: two piece trays of which one shows at a time, a tab for each,
// the menu and clear buttons and the resource display's hover target. After its children exist it
// matches every tray piece to its nearest slot button, locks the pieces the player has not
// unlocked, and keeps the other slots enabled while the ship can afford their piece. Pressing an
// enabled slot puts a new piece into the ship under the pointer and hands it to the grab tool.
// Others find it through the environment's per-type list (the grab tool asks whether the pointer
// is over it, the camera keeps its left-side indicator clear of it).
//
// Its object provides, by name: descendants "pieceTrayStructure" and "pieceTrayGun" (with a
// transformAttach) holding slot buttons and tray pieces, "tabStructure", "tabGun" and "buttonMenu"
// (a uiButton and a direct child "label"), "buttonClear", and a direct child "resourceDisplay"
// with a uiTarget.
class CoBuilderLeftBar : public Component {
    HV_COMPONENT(CoBuilderLeftBar)
public:
    // One tray piece and the slot button under it; disabledGo is null for a piece locked for the
    // whole level.
    struct TraySlot {
        StrongPtr<GameObject> slotGo;
        StrongPtr<GameObject> pieceGo;
        StrongPtr<GameObject> disabledGo;
    };

    void postStart(int phase) override;
    void think(float dt) override;
    // Ends the subscription to the ship's totals and lets go of the parts it holds.
    void onKill() override;

    // Shows tray index and hides the others; the tab of the shown tray looks selected.
    void selectTab(int index);
    // Enables every unlocked piece's slot whose piece the ship can afford, and disables (with its
    // overlay shown) every other one.
    void refreshAvailability();
    // A slot was pressed: a new piece of the tray piece's kind, under the pointer, dragged by the
    // grab tool. Only while the grab tool is the builder's tool. The ship's file gets the piece
    // with its drop, not before.
    void onTrayPiecePressed(GameObject* pieceGo);
    void onMenuPressed();
    // The clear button asks first, in a box of its own that takes the input until it is answered
    // (never a second box over it); "Yes" puts the level's starting ship in place of the player's
    // copy and restarts the level straight into building.
    void onClearPressed();
    void onClearConfirmed();
    void onClearCancelled();
    // With the configuration key "cheats" on, a button "beat level" that wins the level at once.
    void addCheatButton();
    void onBeatLevelPressed();
    // The box, in the "ui" world, of the art the bar shows now (its SWF art, images and filled
    // shapes); the clear confirmation, a dialog over the screen's middle, is not part of the bar.
    // Empty when it shows none.
    Rect drawnBounds() const;

    void setTemplPieceDisabled(GoTempl* t);
    void setTemplPieceLocked(GoTempl* t);

    StrongPtr<GoTempl> m_templPieceDisabled;
    StrongPtr<GoTempl> m_templPieceLocked;
    // Tray 0 is the structure tray, 1 the gun tray; the tabs are indexed alike.
    std::vector<StrongPtr<GameObject>> m_trays;
    std::vector<StrongPtr<GameObject>> m_tabs;
    std::vector<TraySlot> m_slots;
    StrongPtr<GameObject> m_clearConfirm;
    bool m_connected = false;

private:
    // Reports a data fault of the bar once per key.
    void reportOnce(const std::string& key, const std::string& message);
    // The named part, found as a descendant (or a direct child); null after a report.
    GameObject* part(const std::string& name, bool directChild = false);
    // Copies the level's starting ship over the player's copy; false after a report.
    bool restoreStartingShip();

    StrongPtr<GoEventT<void()>::Handler> m_changedHandler;
    std::set<std::string> m_reported;
};
using CoTemplCoBuilderLeftBar = CoTemplOf<CoBuilderLeftBar>;
