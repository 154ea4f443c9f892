// The builder's left bar driven by the pointer: trays and tabs, slot matching, locked and
// unaffordable pieces, hover information, the menu, placing a piece from a tray, and the clear
// and cheat buttons' local behaviour.
#include "LeftBarLevel.h"

#include "builder/CoBuilderToolGrab.h"
#include "builder/CoBuilderTrayPiece.h"
#include "core/CoPlacement.h"
#include "core/EnvDir.h"
#include "flow/CoDirector.h"
#include "flow/CoLevelLogic.h"
#include "platform/Config.h"
#include "render/CoRenderLayer.h"
#include "render/CoTextRender.h"
#include "ship/CoBuilderSaveable.h"
#include "support/DirectorPhases.h"
#include "support/ErrorCapture.h"
#include "support/SoundSpy.h"
#include "ui/CoUiButton.h"
#include "ui/CoUiTarget.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace {

using namespace leftBarXml;

// Fixture for the left bar; the level and pointer helpers used unqualified below (loadLevel,
// makeBuilder, barPart, pressAt, frame and the rest) come from LeftBarLevel.
class LeftBar : public ::testing::Test, public LeftBarLevel {
protected:
    // Looks a bar part up by name and returns its button component, so a test can read its
    // selected or disabled flags or fire it.
    CoUiButton* buttonOf(const std::string& name) { return componentOf<CoUiButton>(barPart(name)); }
    // Whether a named bar part is shown; trays, slots and overlays are switched through this flag.
    bool active(const std::string& name) { return barPart(name)->m_active; }
    // Fires the button's press event directly, so the press reaches it wherever the pointer is and
    // whatever lies over it.
    void press(const std::string& button) { buttonOf(button)->m_pressEvent->fire(); }
    // The pieces of the ship, by template name.
    GameObject* shipPart(const std::string& name) { return ship->findChild(name); }
    // Reads the whole saved ship file as text, so a test can compare it with an earlier copy or
    // search it for a saved name.
    std::string shipFile()
    {
        std::ifstream in(dir() + "/" + leftBarLevel::kShipFile);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Collects every reported error, so a test can fail on any of them or count the ones that name
    // a given part.
    ErrorCapture errors;
    // Records plays of just these four grab sounds; tests read their counts and the last one
    // played.
    SoundSpy sounds{"grabStart", "grabEndGood", "grabEndLoose", "grabEndBad"};
};

TEST_F(LeftBar, TheGunTrayShowsFirstAndATabShowsOnlyItsTray)
{
    loadLevel();
    makeBuilder();
    // Straight after the builder is made, the gun tray is the shown one and the tab flags match
    // it.
    EXPECT_TRUE(active("pieceTrayGun"));
    EXPECT_FALSE(active("pieceTrayStructure"));
    EXPECT_TRUE(buttonOf("tabGun")->m_selected);
    EXPECT_FALSE(buttonOf("tabStructure")->m_selected);
    // Each label holds its $(...) text exactly as written, unexpanded.
    for (auto [button, text] : {std::pair<const char*, const char*>{"tabStructure", "$(pieceTabStructure)"},
                                {"tabGun", "$(pieceTabGun)"},
                                {"buttonMenu", "$(buttonMenu)"}})
        EXPECT_EQ(componentOf<CoTextRender>(barPart(button)->findChild("label"))->m_text, text) << button;

    // One tab press both swaps the shown tray and moves the selected flag to the other tab.
    press("tabStructure");
    EXPECT_TRUE(active("pieceTrayStructure"));
    EXPECT_FALSE(active("pieceTrayGun"));
    EXPECT_TRUE(buttonOf("tabStructure")->m_selected);
    EXPECT_FALSE(buttonOf("tabGun")->m_selected);
    // The slots of the hidden tray no longer take the pointer: the press lands on the bar.
    pressAt(Vec2(0, 60));
    // Three children is the ship as loaded, so the press made no piece.
    EXPECT_EQ(ship->m_children.size(), 3u);
    // The press is released so that no drag is left open at the end of the test.
    release(Vec2(0, 60));
    // Any error reported anywhere in the test fails it.
    for (const std::string& m : errors.messages())
        ADD_FAILURE() << m;
}

TEST_F(LeftBar, EachPieceTakesItsNearestSlotAndUnmatchedSlotsStayHidden)
{
    // Slots at x = 0, 100, 200 and 1000; pieces at 10, 50 (as near to a as to b), 190 and 20.
    Contents contents;
    contents.guns = slot("a", 0, 0) + slot("b", 100, 0) + slot("c", 200, 0) + slot("far", 1000, 0) +
                trayPiece("near", 10, 0, "/templs/lb/pieces/gun", "gun") +
                trayPiece("tie", 50, 0, "/templs/lb/pieces/gun", "gun") +
                trayPiece("last", 190, 0, "/templs/lb/pieces/gun", "gun") +
                trayPiece("shares", 20, 0, "/templs/lb/pieces/block", "block");
    loadLevel({}, contents);
    makeBuilder();
    const struct {
        const char* piece;
        const char* slot;
    } matches[] = {{"near", "a"}, {"tie", "a"}, {"last", "c"}, {"shares", "a"}};
    const auto& slots = bar()->m_slots;
    ASSERT_EQ(slots.size(), 5u); // the structure tray's block first
    // Entries from index 1 on follow the gun tray's order, because index 0 is the structure tray's
    // block.
    for (size_t i = 0; i < std::size(matches); ++i) {
        EXPECT_EQ(slots[i + 1].pieceGo->templName(), matches[i].piece);
        EXPECT_EQ(slots[i + 1].slotGo->templName(), matches[i].slot) << matches[i].piece;
    }
    // Slots that took no piece ("b" and "far") stay hidden; slots that took one are shown.
    for (auto [name, shown] : {std::pair<const char*, bool>{"a", true}, {"b", false}, {"c", true}, {"far", false}})
        EXPECT_EQ(active(name), shown) << name;
    // Every piece over "a" answers its press.
    pressAt();
    // Three pieces ("near", "tie" and "shares") sit over "a", so the one press adds three to the
    // ship's three children.
    EXPECT_EQ(ship->m_children.size(), 6u);
    release();
}

TEST_F(LeftBar, ALockedPieceShowsItsOverlayHasADisabledSlotAndNoInformation)
{
    loadLevel();
    makeBuilder();
    // "g2" is the slot of the locked piece; its one child is the overlay the bar made for it.
    GameObject* lockedSlot = barPart("g2");
    ASSERT_EQ(lockedSlot->m_children.size(), 1u);
    GameObject* overlay = lockedSlot->m_children[0].get();
    EXPECT_EQ(overlay->templName(), "pieceLocked");
    EXPECT_EQ(overlay->m_state, GameObject::Initialised);
    // Drawn in the piece's layer chain.
    EXPECT_EQ(componentOf<CoRenderLayer>(overlay)->m_layerParent.get(), barPart("locked"));
    EXPECT_TRUE(buttonOf("g2")->m_disabled);
    // Entry 3 is the locked piece's: it gets no unaffordable overlay.
    EXPECT_EQ(bar()->m_slots[3].disabledGo, nullptr);
    // Unlocked pieces have their (hidden) unaffordable overlay instead.
    ASSERT_TRUE(bar()->m_slots[1].disabledGo);
    EXPECT_EQ(bar()->m_slots[1].disabledGo->m_parent, barPart("gun"));
    EXPECT_FALSE(bar()->m_slots[1].disabledGo->m_active);

    // Hovered, it shows nothing; a later change of the totals leaves it locked.
    builder->m_infoSubject = nullptr;
    frame(Vec2(0, 120));
    EXPECT_TRUE(componentOf<CoUiTarget>(lockedSlot)->m_hovered);
    EXPECT_EQ(builder->m_infoSubject.get(), nullptr);
    // Recomputing availability from the totals must not re-enable a slot that is disabled because
    // it is locked.
    bar()->refreshAvailability();
    EXPECT_TRUE(buttonOf("g2")->m_disabled);
    frame(Vec2(0, 0));
    // Moving over the unlocked gun slot does set the subject, so hover information still works for
    // other slots.
    EXPECT_EQ(builder->m_infoSubject.get(), barPart("gun"));
}

TEST_F(LeftBar, InEnemyEditModeNoPieceIsLockedAndTheNewPieceDerivesFromTheEnemyVariant)
{
    loadLevel();
    // The mode is set on the director before the builder exists, so the bar sees it while it is
    // built.
    DirectorPhases::director(env.get())->m_enemyEditMode = true;
    makeBuilder();
    EXPECT_FALSE(buttonOf("g2")->m_disabled);
    // No lock overlay was made under the slot.
    EXPECT_TRUE(barPart("g2")->m_children.empty());
    pressAt();
    GameObject* piece = shipPart("name5");
    ASSERT_NE(piece, nullptr);
    // The new piece has exactly one parent template, taken from the enemy pieces, not from the
    // normal ones.
    ASSERT_EQ(piece->templ()->m_templs.size(), 1u);
    EXPECT_EQ(piece->templ()->m_templs[0], "/templs/lb/enemyPieces/gun");
    release();
}

TEST_F(LeftBar, AChangeThatMakesAPieceUnaffordableDisablesItsSlotUntilTheNextChange)
{
    // The ship's two blocks use 20 of 30: one more block fits, a second does not.
    Budget budget;
    budget.maxMaterial = 30;
    loadLevel(budget);
    makeBuilder();
    // The block slot "s0" sits in the structure tray and is entry 0 of the bar's slots.
    press("tabStructure");
    auto* slotButton = buttonOf("s0");
    GameObject* overlay = bar()->m_slots[0].disabledGo.get();
    ASSERT_TRUE(overlay);
    EXPECT_FALSE(slotButton->m_disabled);
    EXPECT_FALSE(overlay->m_active);

    // A block from the tray, dropped beside the root.
    aimAt(Vec2(36 - 200, 0));
    pressAt();
    // "name5" is the name the ship's next number gives the new piece.
    GameObject* added = shipPart("name5");
    ASSERT_NE(added, nullptr);
    frames(3, Vec2(200, 0));
    release(Vec2(200, 0));
    frame(Vec2(200, 0));
    // 20 + 10 for the new block reaches the maximum of 30, so another block of 10 no longer fits
    // and its slot is disabled with the overlay shown.
    EXPECT_EQ(resources()->materialUsed(), 30);
    EXPECT_TRUE(slotButton->m_disabled);
    EXPECT_TRUE(overlay->m_active);
    // A disabled slot takes no piece out of the tray.
    frame();
    onMouseDown(1);
    frame();
    // "name6" would be the next piece; its absence shows the disabled slot made none.
    EXPECT_EQ(shipPart("name6"), nullptr);
    release();

    // Taking the block off returns usage to 20; after one frame the slot is enabled and the
    // overlay hidden again.
    componentOf<CoBuilderSaveable>(added)->removeFromShip();
    frame(Vec2(200, 0));
    EXPECT_EQ(resources()->materialUsed(), 20);
    EXPECT_FALSE(slotButton->m_disabled);
    EXPECT_FALSE(overlay->m_active);
}

TEST_F(LeftBar, ATrayPieceWithoutATemplateKeepsItsSlotDisabled)
{
    Contents contents;
    // An empty template leaves the pieceTempl element out of the tray piece altogether.
    contents.guns = slot("g0", 0, 0) + trayPiece("ghost", 0, 0, "", "gun");
    loadLevel({}, contents);
    makeBuilder();
    EXPECT_TRUE(buttonOf("g0")->m_disabled);
    // The overlay of the template-less piece is shown as well as its slot being disabled.
    EXPECT_TRUE(bar()->m_slots[1].disabledGo->m_active);
    // Even a direct call for that piece adds nothing to the ship.
    bar()->onTrayPiecePressed(barPart("ghost"));
    EXPECT_EQ(ship->m_children.size(), 3u);
}

TEST_F(LeftBar, HoverShowsThePieceAndTheResourceDisplayWinsInTheSamePass)
{
    loadLevel();
    makeBuilder();
    // (0, 60) is over the fixed piece's slot; (-200, -200) is over the resource display.
    frame(Vec2(0, 60));
    EXPECT_EQ(builder->m_infoSubject.get(), barPart("fixed"));
    frame(Vec2(-200, -200));
    EXPECT_EQ(builder->m_infoSubject.get(), barPart("resourceDisplay"));
    EXPECT_EQ(builder->m_infoBox->templName(), "tooltipResources");

    builder->m_infoSubject = nullptr;
    // Hover flags are set by hand and the bar's think is called directly, so the choice is made in
    // one pass with no pointer involved.
    componentOf<CoUiTarget>(barPart("g0"))->m_hovered = true;
    componentOf<CoUiTarget>(barPart("resourceDisplay"))->m_hovered = false;
    bar()->think(leftBarLevel::kDt);
    EXPECT_EQ(builder->m_infoSubject.get(), barPart("gun"));
    // With a slot and the display both hovered in the same pass, the display is the subject.
    componentOf<CoUiTarget>(barPart("resourceDisplay"))->m_hovered = true;
    bar()->think(leftBarLevel::kDt);
    EXPECT_EQ(builder->m_infoSubject.get(), barPart("resourceDisplay"));
}

TEST_F(LeftBar, TheMenuButtonOpensTheOptionsMenu)
{
    loadLevel();
    makeBuilder();
    press("buttonMenu");
    // The menu is looked up by name among the objects of the bar's directory and must already be
    // initialised.
    GameObject* menu = barGo()->m_envDir->findGo("options", false);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->m_state, GameObject::Initialised);
}

TEST_F(LeftBar, APressedSlotMakesANamedLayeredPieceUnderThePointerAndDragsIt)
{
    loadLevel();
    makeBuilder();
    aimAt(Vec2(-150, -50));
    pressAt();
    GameObject* piece = shipPart("name5");
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->m_parent, ship.get());
    // The render layer equals the piece's number: 5 for "name5".
    EXPECT_EQ(componentOf<CoRenderLayer>(piece)->m_layer, 5);
    // m[6] and m[7] hold the translation, so the piece sits at the aimed point; m[0] of 1 means
    // neither turned nor mirrored.
    Mat3 m = piece->getPlacement()->m_transform;
    EXPECT_NEAR(m.m[6], -150, 1e-3);
    EXPECT_NEAR(m.m[7], -50, 1e-3);
    EXPECT_EQ(m.m[0], 1);
    EXPECT_EQ(builder->m_selected.get(), piece);
    auto* grab = componentOf<CoBuilderToolGrab>(builder->m_tool.get());
    EXPECT_EQ(grab->m_state, CoBuilderToolGrab::kMoving);
    EXPECT_TRUE(grab->m_isNew);
    ASSERT_FALSE(grab->m_grabbed.empty());
    EXPECT_EQ(grab->m_grabbed[0].get(), piece);
    EXPECT_EQ(sounds.count("grabStart"), 1);
    // The template is the ship's.
    GoTempl* templ = piece->templ();
    // The piece's template hangs under the ship's own template, with the tray piece's template as
    // its one parent.
    EXPECT_EQ(templ->m_parent, ship->templ());
    EXPECT_EQ(templ->m_templs, std::vector<std::string>{"/templs/lb/pieces/gun"});
    // Making "name5" moved the ship's next number on to 6.
    EXPECT_EQ(ship->getComponentOrWarn<CoShip>()->m_nextId, 6);

    // The next piece takes the next number; a template's fixed layer is kept, the number used up.
    buttonOf("g1")->m_pressEvent->fire();
    StrongPtr<GameObject> fixed(shipPart("name6"));
    ASSERT_TRUE(fixed);
    // This template sets its own layer 3, which is kept; the number 6 is still used up, as the
    // next number of 7 shows.
    EXPECT_EQ(componentOf<CoRenderLayer>(fixed.get())->m_layer, 3);
    EXPECT_EQ(ship->getComponentOrWarn<CoShip>()->m_nextId, 7);
    EXPECT_EQ(grab->m_grabbed[0], fixed);
    // Let go over the bar: the new piece goes again.
    release();
    EXPECT_TRUE(fixed->isDestroyed());

    // On a mirrored ship the x axis is reversed.
    ship->getPlacement()->setTransform(makeScale(-1, 1));
    // The number is read before the press because it is the one the new piece will take.
    const int id = ship->getComponentOrWarn<CoShip>()->m_nextId;
    pressAt();
    GameObject* mirrored = shipPart("name" + std::to_string(id));
    ASSERT_NE(mirrored, nullptr);
    // With no fixed layer in its template, the layer again equals the number.
    EXPECT_EQ(componentOf<CoRenderLayer>(mirrored)->m_layer, id);
    m = mirrored->getPlacement()->m_transform;
    // On the mirrored ship the piece's own transform has x reversed (m[0] is -1) while y is kept
    // (m[4] is 1).
    EXPECT_EQ(m.m[0], -1);
    EXPECT_EQ(m.m[4], 1);
    release();
}

TEST_F(LeftBar, APieceDroppedBesideTheRootIsWeldedAndSaved)
{
    loadLevel();
    makeBuilder();
    aimAt(Vec2(36 - 200, 0));
    pressAt();
    GameObject* piece = shipPart("name5");
    ASSERT_NE(piece, nullptr);
    frames(3, Vec2(200, 0));
    release(Vec2(200, 0));
    // The last sound played is the good drop.
    EXPECT_EQ(sounds.m_played.back(), "grabEndGood");
    EXPECT_NEAR(piece->getPlacement()->m_transform.m[6], 36, 1e-3);
    EXPECT_NEAR(piece->getPlacement()->m_transform.m[7], 0, 1e-3);
    // The root has not moved, so the new piece came to rest at (36, 0) without pushing it.
    EXPECT_EQ(shipPart("root")->getPlacement()->m_transform, Mat3::identity());
    // One weld joins it to the root.
    std::vector<GameObject*> welds;
    ship->collectWithComponent("weld", welds);
    int joining = 0;
    for (GameObject* w : welds) {
        // A set ignores the order of the weld's pieces and any repeats, so only a weld of exactly
        // this piece and the root counts.
        std::set<GameObject*> joined;
        for (const StrongPtr<GameObject>& p : componentOf<CoWeld>(w)->m_pieces)
            joined.insert(p.get());
        joining += joined == std::set<GameObject*>{piece, shipPart("root")};
    }
    // On failure the message also gives how many welds there are in all.
    EXPECT_EQ(joining, 1) << welds.size();
    // The save must be on disk by the end of this frame.
    frame(Vec2(200, 0));
    std::string saved = shipFile();
    // The saved ship holds the new piece's name, its template's path and a nextId element.
    EXPECT_NE(saved.find("name=\"name5\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("/templs/lb/pieces/gun"), std::string::npos);
    EXPECT_NE(saved.find("<nextId>"), std::string::npos);
    for (const std::string& m : errors.messages())
        ADD_FAILURE() << m;
}

TEST_F(LeftBar, NothingIsPlacedWithoutTheGrabToolABuilderOrAShip)
{
    loadLevel();
    // The builder starts with the delete tool, so pressing a slot makes no piece.
    makeBuilder("delete");
    pressAt();
    release();
    EXPECT_EQ(ship->m_children.size(), 3u);

    builder->setTool("grab");
    // With the grab tool but no ship, a direct press adds nothing; the ship is put back
    // afterwards.
    builder->m_ship = nullptr;
    bar()->onTrayPiecePressed(barPart("gun"));
    builder->m_ship = ship;
    EXPECT_EQ(ship->m_children.size(), 3u);
    // The strong pointer keeps the bar alive after the builder is killed, so its component can
    // still be called.
    StrongPtr<GameObject> keep = barGo();
    CoBuilderLeftBar* b = bar();
    builderGo->kill();
    b->onTrayPiecePressed(keep->findDescendant("gun"));
    EXPECT_EQ(ship->m_children.size(), 3u);
    for (const std::string& m : errors.messages())
        ADD_FAILURE() << m;
}

TEST_F(LeftBar, MissingPartsAndTooFewTabsAreReported)
{
    putTemplates("templs/lb/bare.xml",
                 "<gos><go name=\"bare\"><placement><spaceName>ui</spaceName></placement><builderLeftBar/>" +
                     tray("pieceTrayStructure", 0, 0, "") + tray("pieceTrayGun", 0, 0, "") +
                     button("tabGun", 0, 0) + "</go></gos>");
    loadLevel();
    // Errors from loading the level are dropped so that only the bare bar's reports are counted.
    errors.clear();
    StrongPtr<GameObject> bare = env->findTempl("/templs/lb/bare")->instantiate(env->getEnvDir("/activeLevel"), true);
    auto* b = componentOf<CoBuilderLeftBar>(bare.get());
    ASSERT_NE(b, nullptr);
    // Both trays are found but only one tab.
    EXPECT_EQ(b->m_trays.size(), 2u);
    EXPECT_EQ(b->m_tabs.size(), 1u);
    // Selecting a tab on this bar must not add any report to those counted below.
    b->selectTab(0);
    // Each missing part, and the tab count that does not match the trays, is reported exactly
    // once.
    for (const char* missing : {"\"tabStructure\"", "\"buttonMenu\"", "\"buttonClear\"", "1 tabs for 2 trays"}) {
        int n = 0;
        for (const std::string& m : errors.messages())
            n += m.find(missing) != std::string::npos;
        EXPECT_EQ(n, 1) << missing;
    }
    // The bare bar is killed by hand because it was instantiated outside the builder.
    bare->kill();
}

TEST_F(LeftBar, TheClearButtonAsksAndNoLeavesTheShip)
{
    loadLevel();
    makeBuilder();
    const std::string before = shipFile();
    press("buttonClear");
    StrongPtr<GameObject> confirm = bar()->m_clearConfirm;
    ASSERT_TRUE(confirm);
    // The confirmation is made as a child of the bar and is initialised at once.
    EXPECT_EQ(confirm->m_parent, barGo());
    EXPECT_EQ(confirm->m_state, GameObject::Initialised);
    componentOf<CoUiButton>(confirm->findDescendant("buttonNo"))->m_pressEvent->fire();
    EXPECT_TRUE(confirm->isDestroyed());
    frame();
    // After "No" and a frame the saved file is exactly as before, so nothing was cleared or saved.
    EXPECT_EQ(shipFile(), before);
    EXPECT_EQ(ship->m_children.size(), 3u);
}

// The confirmation takes the input until it is answered: Enter and Esc take "No" though the
// pointer rests on Clear, which opened it, and a click on "No" does; meanwhile the bar under it
// answers no click (Clear's least of all: one box at a time) and the ship stays as it was.
TEST_F(LeftBar, TheClearBoxHoldsTheBarUntilEnterEscOrNoAnswersIt)
{
    loadLevel();
    makeBuilder();
    const std::string before = shipFile();
    // The same offsets the bar's buttons and "buttonNo" are given in the XML helpers.
    const Vec2 clear(-100, -300), menu(-200, -300), tab(-200, -400), no(60, 0);
    int barPresses = 0;
    for (const char* name : {"buttonClear", "buttonMenu", "tabStructure"})
        buttonOf(name)->m_pressEvent->connect(barGo(), [&] { ++barPresses; });
    // Counts live confirmation boxes under the bar, which would show a second box opened by a
    // later click.
    auto boxes = [&] {
        int n = 0;
        for (const StrongPtr<GameObject>& child : barGo()->m_children)
            n += child->templName() == "clearConfirm" && !child->isDestroyed();
        return n;
    };
    // The pointer stays over Clear while the key goes down and up, so the answer cannot come from
    // the pointer.
    auto key = [&](int code) {
        onKeyDown(code);
        frame(clear);
        onKeyUp(code);
        frame(clear);
    };
    const struct {
        const char* way;
        std::function<void()> answer;
    } ways[] = {
        {"Enter", [&] { key(13); }},
        {"Esc", [&] { key(27); }},
        {"a click on No", [&] {
             pressAt(no);
             release(no);
         }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        barPresses = 0;
        // Clicking Clear through the pointer opens the box and counts as one bar press.
        pressAt(clear);
        release(clear);
        EXPECT_EQ(barPresses, 1);
        StrongPtr<GameObject> confirm = bar()->m_clearConfirm;
        ASSERT_TRUE(confirm && !confirm->isDestroyed());
        // Clicks on Clear, Menu and the structure tab while the box is open.
        for (const Vec2& p : {clear, menu, tab}) {
            pressAt(p);
            release(p);
        }
        // Even a direct call to open a box while one is open makes no second box.
        bar()->onClearPressed();
        // None of those clicks reached a bar button, and the gun tab is still the selected one.
        EXPECT_EQ(barPresses, 1);
        EXPECT_EQ(boxes(), 1);
        EXPECT_EQ(bar()->m_clearConfirm, confirm);
        EXPECT_TRUE(buttonOf("tabGun")->m_selected);
        w.answer();
        // Whichever way answered it, the box is destroyed and the ship is unchanged.
        EXPECT_TRUE(confirm->isDestroyed());
        EXPECT_EQ(boxes(), 0);
        EXPECT_EQ(shipFile(), before);
        EXPECT_EQ(ship->m_children.size(), 3u);
    }
    for (const std::string& m : errors.messages())
        ADD_FAILURE() << m;
}

class LeftBarCheats : public LeftBar {
protected:
    // The fixture puts a config in place for the test so it can switch cheats; the destructor sets
    // the global pointer back to null.
    LeftBarCheats() { g_config = new Config("/config/config.xml"); }
    ~LeftBarCheats() override { g_config = nullptr; }
};

TEST_F(LeftBarCheats, WithoutCheatsThereIsNoButtonAndWithThemBeatLevelWinsOnce)
{
    // Each setting loads its own level and builder, torn down at the end of the loop body.
    for (bool cheats : {false, true}) {
        g_config->setBool("cheats", cheats);
        loadLevel();
        makeBuilder();
        GameObject* button = barGo()->findChild("buttonCheat");
        EXPECT_EQ(button != nullptr, cheats);
        if (button) {
            EXPECT_EQ(componentOf<CoTextRender>(button->findChild("label"))->m_text, "beat level");
            Mat3 m = button->getPlacement()->m_transform;
            // The cheat button sits at (1400, 20) in the ui space.
            EXPECT_EQ(m, makeTranslation(Vec2(1400, 20)));
            EXPECT_EQ(button->getPlacement()->m_spaceName, "ui");
            CoLevelLogic* logic = CoLevelLogic::find(env.get());
            ASSERT_NE(logic, nullptr);
            // Usage is made nonzero first so that its reset to zero can be seen.
            logic->m_materialUsed = 25;
            logic->m_gunsUsed = 2;
            componentOf<CoUiButton>(button)->m_pressEvent->fire();
            EXPECT_TRUE(logic->m_battleOver);
            EXPECT_EQ(logic->m_loserTeam, 1);
            EXPECT_EQ(logic->m_materialUsed, 0);
            EXPECT_EQ(logic->m_gunsUsed, 0);
            // A second press changes nothing.
            logic->m_loserTeam = 0;
            componentOf<CoUiButton>(button)->m_pressEvent->fire();
            EXPECT_EQ(logic->m_loserTeam, 0);
        }
        // Held references are dropped before everything is killed, and input is reset, so the next
        // setting starts from nothing.
        ship = nullptr;
        builderGo = nullptr;
        env->killAll();
        env = nullptr;
        resetInput();
    }
}

} // namespace
