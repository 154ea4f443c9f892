// Nothing the game puts in front of the ships hides them: in every shipped level, played from a
// first start, each line of the dialogue (its box, text and speaker's head) and, at the builder's
// first view, the tooltip of every tray piece, of the resource display and of an enemy piece, and
// the tutorial's hint with its pointers, are measured where they are drawn on the screen and must
// lie clear of both ships as drawn. Every hint of every tutorial, step by step, in every view a
// player reaches with the wheel and Tab, and again after a lost battle's Try again, lies clear of
// the ships, the counters and what it names, and points at that from just short of it; the left
// bar covers none of the player's ship and no hazard drifts over a ship while the builder shows.
#include "app/MainLoop.h"
#include "builder/BuilderPlacement.h"
#include "builder/CoBuilderLeftBar.h"
#include "builder/CoBuilderSelectable.h"
#include "builder/CoShipBuilder.h"
#include "builder/CoTutorial.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/WoThinker.h"
#include "flow/CoCamera.h"
#include "flow/CoDirector.h"
#include "flow/CoLevelInfo.h"
#include "flow/CoLevelLogic.h"
#include "flow/CoPlayerData.h"
#include "flow/StateDisplayUnlocks.h"
#include "flow/StateTalky.h"
#include "flow/StateIntro.h"
#include "platform/Input.h"
#include "render/WoGraphical.h"
#include "ship/CoTeamOwned.h"
#include "ui/CoTutorialBox.h"
#include "ui/CoUiButton.h"

#include "support/DirectorPhases.h"
#include "support/DrawnRects.h"
#include "support/PointAt.h"
#include "support/ShippedGameTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using drawn::describe;

class ShippedBoxesTest : public ShippedGameTest {
protected:
    // One pass; a player's hold (the pointer kept on what a step asks to be pointed at) first.
    static void think()
    {
        if (s_hold && !s_hold())
            s_holdLost = true;
        g_currentEnv->m_woThinker->think(1.0f / 60);
    }
    // Keeps the pointer where a step needs it; false where the player cannot (the piece it rests on
    // has left the screen, or lies behind the builder's controls).
    static inline std::function<bool()> s_hold;
    static inline bool s_holdLost = false;
    static std::string stateName()
    {
        CoDirector* d = CoDirector::find(g_currentEnv.get());
        return d && d->m_state ? d->m_state->name() : std::string();
    }
    // The camera has come to rest on its target.
    static void settleCamera()
    {
        auto* camera = componentOf<CoCamera>(g_currentEnv->findGoWithComponent("camera"));
        for (int i = 0; i < 600 && camera; ++i) {
            const Rect& c = camera->m_current;
            const Rect& t = camera->m_target;
            if (std::abs(c.x0 - t.x0) + std::abs(c.y0 - t.y0) + std::abs(c.x1 - t.x1) + std::abs(c.y1 - t.y1) < 1)
                break;
            think();
        }
    }

    struct Ship {
        std::string name;
        GameObject* go;
        Rect screen;
    };
    // Both ships as drawn on the screen (their pieces), the player's first.
    static std::vector<Ship> ships()
    {
        std::vector<Ship> out;
        for (const StrongPtr<GameObject>& go : g_currentEnv->gosWithComponent("ship")) {
            std::vector<GameObject*> pieces;
            go->collectWithComponent("piece", pieces);
            Rect screen;
            for (GameObject* piece : pieces)
                screen = screen.merged(drawn::treeOnScreen(piece));
            Ship s{CoTeamOwned::teamOf(go.get()) == 0 ? "the player's ship" : "the enemy ship", go.get(), screen};
            out.insert(CoTeamOwned::teamOf(go.get()) == 0 ? out.begin() : out.end(), s);
        }
        return out;
    }
    // A hint's box lies clear of both ships; each pointer reaches its target through open sky:
    // it touches no ship but its target's, of that ship no piece's picture but its target's (bar a
    // sliver), and ends just short of what it names: on none of its picture, within a little gap.
    static void checkHint(const std::string& what, GameObject* hintGo, const std::vector<Ship>& shown,
                          std::vector<std::string>& faults)
    {
        const drawn::Hint hint = drawn::hintOnScreen(hintGo);
        checkClear(what, hint.box, shown, faults);
        auto* box = componentOf<CoTutorialBox>(hintGo);
        for (size_t i = 0; i < hint.pointers.size(); ++i) {
            const std::vector<Vec2>& pointer = hint.pointers[i];
            GameObject* target = i < box->m_targets.size() ? box->m_targets[i].get() : nullptr;
            const Rect aim = target ? drawn::treeOnScreen(target) : Rect();
            const std::string which = what + " pointer " + std::to_string(i);
            for (const Ship& s : shown) {
                bool holdsTarget = false;
                for (GameObject* p = target; p && !holdsTarget; p = p->m_parent)
                    holdsTarget = p == s.go;
                if (!holdsTarget) {
                    if (drawn::areaInside(pointer, drawn::onTheScreen(s.screen)) > 1)
                        faults.push_back(which + " crosses " + s.name + " " + describe(s.screen));
                    continue;
                }
                std::vector<GameObject*> pieces;
                s.go->collectWithComponent("piece", pieces);
                float others = 0;
                for (GameObject* piece : pieces)
                    if (piece != target && drawn::areaInside(pointer, drawn::treeOnScreen(piece)) > 0)
                        others += drawn::pictureArea(pointer, piece);
                if (others > kSliver)
                    faults.push_back(which + " lies on " + std::to_string(int(others)) + " square units of " + s.name +
                                     "'s other pieces on its way to " + target->templName());
            }
            if (!target)
                continue;
            // Its tip just short: on none of the target's picture (bar the edge's few cells), and no
            // farther from it than a little gap.
            const std::string named = target->templName() + " " + describe(aim);
            if (aim.isEmpty()) {
                faults.push_back(which + " points at " + target->templName() + ", which draws nothing");
                continue;
            }
            const float on = drawn::pictureArea(pointer, target);
            if (on > kEdgeCells)
                faults.push_back(which + " lies on " + std::to_string(int(on)) + " square units of what it names, " +
                                 named);
            const float gap = drawn::vertexDistance(pointer, aim);
            if (gap > kReach)
                faults.push_back(which + " ends " + std::to_string(int(gap)) + " units short of what it names, " + named);
        }
    }
    // What a pointer may brush of the pieces beside its target: a sixteenth of a 50-unit block.
    static constexpr float kSliver = 150;

    static void checkClear(const std::string& what, const Rect& box, const std::vector<Ship>& shown,
                           std::vector<std::string>& faults)
    {
        if (box.isEmpty()) {
            faults.push_back(what + " draws nothing");
            return;
        }
        for (const Ship& s : shown)
            if (drawn::cover(box, s.screen))
                faults.push_back(what + " " + describe(box) + " covers " + s.name + " " + describe(s.screen));
    }

    static CoCamera* camera() { return CoCamera::find(g_currentEnv.get()); }
    static float zoom() { return g_currentEnv->getWoGraphical("default")->m_zoom; }
    static GameObject* barGo() { return g_currentEnv->findGoWithComponent("builderLeftBar"); }
    static CoShipBuilder* builder() { return CoShipBuilder::find(g_currentEnv.get()); }
    // Where the pointer rests while nothing is asked of it: the sky under the top edge, left of the
    // go button.
    static inline const Vec2 kParked = Vec2(1500, 40);

    // Enters the level as Try again does (the intro and dialogue skipped) and waits for its builder
    // and for the camera to come to rest.
    static void enterBuilder(int level)
    {
        g_skipIntro = true;
        game()->startLevel(level, true);
        mainLoop().runFrame();
        for (int i = 0; i < 10 && !g_currentEnv->findGoWithComponent("shipBuilder"); ++i)
            mainLoop().runFrame();
        mousePosition = kParked;
        settleCamera();
    }
    // The wheel turned one way until the zoom stops changing; false when it never stops.
    static bool wheelToLimit(int direction)
    {
        float last = zoom();
        for (int i = 0; i < 40; ++i) {
            camera()->zoomStep(direction);
            think();
            if (std::abs(zoom() - last) < 1e-5f)
                return true;
            last = zoom();
        }
        return false;
    }

    // What a view shows: the left bar clear of the player's ship, no hazard over a ship and, with a
    // hint, the hint clear of the ships, the counters (the cost dial and the material counter), the
    // left bar, the builder's info panel and what it names, each pointer ending just short of what
    // it names, reached through open sky.
    static void checkView(const std::string& what, GameObject* hintGo, std::vector<std::string>& faults)
    {
        const std::vector<Ship> shown = ships();
        if (shown.size() != 2) {
            faults.push_back(what + ": " + std::to_string(shown.size()) + " ships");
            return;
        }
        auto* bar = componentOf<CoBuilderLeftBar>(barGo());
        const Rect barRect = bar->drawnBounds();
        if (drawn::cover(barRect, shown[0].screen))
            faults.push_back(what + ": the left bar " + describe(barRect) + " covers the player's ship " +
                             describe(shown[0].screen));
        for (GameObject* mine : hazards()) {
            const Rect r = drawn::treeOnScreen(mine);
            for (const Ship& s : shown)
                if (drawn::cover(r, s.screen))
                    faults.push_back(what + ": a mine " + describe(r) + " drifts over " + s.name + " " +
                                     describe(s.screen));
        }
        if (!hintGo)
            return;
        const std::string name = what + ": hint " + hintGo->templName();
        GameObject* display = bar->m_owner->findChild("resourceDisplay");
        struct Part {
            std::string name;
            Rect screen;
            GameObject* go;
        };
        std::vector<Part> parts{{"the cost dial",
                                 drawn::treeOnScreen(display->findChild("dialBackground"))
                                     .merged(drawn::treeOnScreen(display->findChild("dialArm"))),
                                 display},
                                {"the material counter", Rect(), display}};
        for (int i = 0; i < 4; ++i)
            parts[1].screen = parts[1].screen.merged(drawn::treeOnScreen(display->findChild("number" + std::to_string(i))));
        GameObject* info = builder()->m_infoBox.get();
        GameObject* infoText = info && info->isActiveInTree() ? info->findChild("label") : nullptr;
        if (infoText)
            parts.push_back({"the info panel's text", drawn::onScreen(infoText), info});

        const drawn::Hint hint = drawn::hintOnScreen(hintGo);
        checkClear(name, hint.box, shown, faults);
        if (hint.box.x0 < 0 || hint.box.y0 < 0 || hint.box.x1 > 1920 || hint.box.y1 > 1080)
            faults.push_back(name + " " + describe(hint.box) + " runs off the screen");
        for (const Part& part : parts)
            if (drawn::cover(hint.box, part.screen))
                faults.push_back(name + " " + describe(hint.box) + " covers " + part.name + " " + describe(part.screen));
        if (drawn::cover(hint.box, barRect))
            faults.push_back(name + " " + describe(hint.box) + " lies on the left bar " + describe(barRect));
        if (info && info->isActiveInTree() && drawn::cover(hint.box, drawn::treeOnScreen(info)))
            faults.push_back(name + " " + describe(hint.box) + " lies on the info panel " +
                             describe(drawn::treeOnScreen(info)));

        // Nor does a pointer lie on what the screen shows beside what it names: the trays' pieces
        // the level offers, the tabs and buttons, the parts of the resource display, the go button
        // and the info panel's icons and words. A frame around what it names (a tray slot, a
        // panel's back) it may cross, and a piece locked for the whole level.
        std::vector<GameObject*> shownParts;
        for (const CoBuilderLeftBar::TraySlot& slot : bar->m_slots)
            if (slot.disabledGo)
                shownParts.push_back(slot.pieceGo.get());
        for (const char* partName : {"tabStructure", "tabGun", "buttonMenu", "buttonClear"})
            shownParts.push_back(bar->m_owner->findDescendant(partName));
        for (const StrongPtr<GameObject>& child : display->m_children)
            shownParts.push_back(child.get());
        shownParts.push_back(builder()->m_owner->findDescendant("goButton"));
        if (info && info->isActiveInTree())
            for (const StrongPtr<GameObject>& child : info->m_children)
                if (child->templName() != "back")
                    shownParts.push_back(child.get());
        auto related = [](GameObject* a, GameObject* b) {
            for (GameObject* p = a; p; p = p->m_parent)
                if (p == b)
                    return true;
            return false;
        };

        auto* box = componentOf<CoTutorialBox>(hintGo);
        for (size_t i = 0; i < hint.pointers.size(); ++i) {
            const std::vector<Vec2>& pointer = hint.pointers[i];
            GameObject* target = i < box->m_targets.size() ? box->m_targets[i].get() : nullptr;
            const std::string which = name + " pointer " + std::to_string(i);
            if (!target)
                continue;
            const Rect aim = drawn::treeOnScreen(target);
            if (drawn::cover(hint.box, aim))
                faults.push_back(name + " " + describe(hint.box) + " covers what it names, " + target->templName() +
                                 " " + describe(aim));
            for (const Part& part : parts)
                if (!related(target, part.go) && drawn::areaInside(pointer, part.screen) > 1)
                    faults.push_back(which + " crosses " + part.name + " " + describe(part.screen));
            for (GameObject* part : shownParts) {
                const Rect r = drawn::treeOnScreen(part);
                const bool frames = !aim.isEmpty() && r.x0 <= aim.x0 && r.y0 <= aim.y0 && aim.x1 <= r.x1 && aim.y1 <= r.y1;
                if (!part || related(part, target) || related(target, part) || frames ||
                    drawn::areaInside(pointer, r) <= 0)
                    continue;
                const float on = drawn::pictureArea(pointer, part);
                if (on > kEdgeCells)
                    faults.push_back(which + " lies on " + std::to_string(int(on)) + " square units of " +
                                     part->templName() + " " + describe(r));
            }
        }
        checkHint(name, hintGo, shown, faults);
    }
    // The level's live mines (the drift mines its droppers let go).
    static std::vector<GameObject*> hazards()
    {
        std::vector<GameObject*> out;
        for (auto& [name, go] : g_currentEnv->getEnvDir("/activeLevel")->m_gosByName)
            if (go && !go->isDestroyed())
                go->collectWithComponent("mine", out);
        return out;
    }
    // What a pointer may cover of what it names, where its picture's edge meets the pointer's.
    static constexpr float kEdgeCells = 8;
    // How far short of what it names a pointer may end.
    static constexpr float kReach = 40;

    // The views a player reaches from where the builder opens: the wheel turned in and out as far
    // as it goes (or not at all), then Tab pressed once and twice (or not at all); each is checked.
    // Meanwhile the pointer rests in the sky, or, with a hold, is kept where the step needs it (on
    // the piece whose information it shows): each view is a look around while the step waits.
    static void checkViews(const std::string& what, GameObject* hintGo, std::vector<std::string>& faults,
                           const std::function<bool()>& hold = {})
    {
        CoCamera* cam = camera();
        const Rect opening = cam->m_current;
        const Vec2 pointer = mousePosition;
        mousePosition = kParked;
        s_hold = hold;
        s_holdLost = false;
        // Zoomed in last: the view then loses most of what a held pointer rests on.
        for (int wheel : {0, -1, 1}) {
            for (int tabs = 0; tabs < 3 && !s_holdLost; ++tabs) {
                cam->setTargetRect(opening, 0);
                think();
                std::string view = what;
                if (wheel != 0) {
                    view += wheel > 0 ? ", zoomed in" : ", zoomed out";
                    if (!wheelToLimit(wheel))
                        faults.push_back(view + ": the wheel zooms on without a limit (" + std::to_string(zoom()) + ")");
                }
                for (int t = 0; t < tabs; ++t) {
                    cam->cycleShips();
                    settleCamera();
                }
                if (tabs > 0)
                    view += tabs == 1 ? ", after Tab" : ", after Tab twice";
                for (int i = 0; i < 3; ++i)
                    think();
                // A step the pointer held (its piece's information) is answered in a view that
                // takes the piece from under the pointer: it is not shown there, nor after.
                if (!s_holdLost)
                    checkView(view, hintGo, faults);
            }
        }
        cam->setTargetRect(opening, 0);
        think();
        s_hold = nullptr;
        mousePosition = pointer;
        think();
    }
};

TEST_F(ShippedBoxesTest, NoBoxOfTheDialogueOrTheBuilderCoversEitherShip)
{
    CoTutorial::forgetAnswered();
    const size_t count = CoLevelInfo::levels(g_currentEnv.get()).size();
    ASSERT_GE(count, 6u);
    std::vector<std::string> faults;
    for (int level = 0; level < int(count); ++level) {
        ASSERT_NE(enterLevel(level), nullptr) << level;
        Env* env = g_currentEnv.get();
        const std::string name = "level " + std::to_string(level) + ": ";
        // The intro ended as a player's click ends it: the camera goes to its last stop.
        auto* intro = dynamic_cast<StateIntro*>(CoDirector::find(env)->m_state.get());
        ASSERT_NE(intro, nullptr) << name;
        componentOf<CoCamera>(intro->m_camera)->moveTo(intro->m_points.back(), 0.5f, 1);
        CoDirector::changeState(env, "talky");
        ASSERT_EQ(stateName(), "talky") << name;
        settleCamera();
        int lines = 0;
        while (stateName() == "talky") {
            auto* talky = dynamic_cast<StateTalky*>(CoDirector::find(env)->m_state.get());
            ASSERT_TRUE(talky && talky->m_box);
            // The whole line, shown.
            talky->onBoxPressed();
            for (int i = 0; i < 30; ++i)
                think();
            const std::vector<Ship> shown = ships();
            ASSERT_EQ(shown.size(), 2u) << name;
            checkClear(name + "dialogue line " + std::to_string(lines), drawn::treeOnScreen(talky->m_box.get()), shown,
                       faults);
            talky->onBoxPressed();
            ++lines;
            ASSERT_LT(lines, 40);
        }
        EXPECT_GT(lines, 0) << name;
        for (int i = 0; i < 40 && stateName() == "displayUnlocks"; ++i) {
            dynamic_cast<StateDisplayUnlocks*>(CoDirector::find(env)->m_state.get())->showNext();
            think();
        }
        for (int i = 0; i < 10 && !env->findGoWithComponent("shipBuilder"); ++i)
            think();
        GameObject* builderGo = env->findGoWithComponent("shipBuilder");
        ASSERT_NE(builderGo, nullptr) << name;
        settleCamera();
        const std::vector<Ship> shown = ships();
        ASSERT_EQ(shown.size(), 2u) << name;
        auto* builder = componentOf<CoShipBuilder>(builderGo);
        mousePosition = Vec2(1500, 40);
        for (int i = 0; i < 20; ++i)
            think();

        // The tutorial's first hint and its pointers.
        if (GameObject* tutorial = env->findGo("/activeLevel/tutorial")) {
            std::vector<GameObject*> hints;
            tutorial->collectWithComponent("tutorialBox", hints);
            for (GameObject* hint : hints)
                checkHint(name + "hint " + hint->templName(), hint, shown, faults);
        }

        // Each tooltip, where the builder shows it.
        auto* bar = componentOf<CoBuilderLeftBar>(env->findGoWithComponent("builderLeftBar"));
        ASSERT_NE(bar, nullptr);
        for (int tab = 0; tab < 2; ++tab) {
            bar->selectTab(tab);
            for (const CoBuilderLeftBar::TraySlot& slot : bar->m_slots) {
                if (!slot.disabledGo || !slot.slotGo->isActiveInTree())
                    continue;
                mousePosition = goPosition(slot.slotGo.get());
                think();
                think();
                ASSERT_EQ(builder->m_infoSubject.get(), slot.pieceGo.get()) << name << slot.pieceGo->templName();
                checkClear(name + "tooltip of " + slot.pieceGo->templName(), drawn::treeOnScreen(builder->m_infoBox.get()),
                           shown, faults);
            }
        }
        bar->selectTab(1);
        GameObject* display = bar->m_owner->findChild("resourceDisplay");
        mousePosition = goPosition(display);
        think();
        think();
        ASSERT_EQ(builder->m_infoSubject.get(), display) << name;
        checkClear(name + "tooltip of the resource display", drawn::treeOnScreen(builder->m_infoBox.get()), shown, faults);

        // An enemy piece's, pointed at where it shows.
        WoGraphical* world = env->getWoGraphical("default");
        std::vector<GameObject*> enemyPieces;
        shown[1].go->collectWithComponent("piece", enemyPieces);
        GameObject* pointed = nullptr;
        for (GameObject* piece : enemyPieces) {
            GameObject* picked = world->pick("builderSelectable", goPosition(piece));
            if (picked && picked->findAncestorWithComponent("piece") == piece) {
                pointed = piece;
                mousePosition = world->toSpace("ui", goPosition(piece));
                break;
            }
        }
        ASSERT_NE(pointed, nullptr) << name;
        think();
        think();
        ASSERT_EQ(builder->m_infoSubject.get(), pointed) << name;
        checkClear(name + "tooltip of the enemy's " + pointed->templName(), drawn::treeOnScreen(builder->m_infoBox.get()),
                   shown, faults);
        mousePosition = Vec2(1500, 40);
        think();
    }
    EXPECT_TRUE(faults.empty()) << joinLines(faults);
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

// Each speaker's head, as every level's dialogue shows it, is drawn whole: on the screen and clear
// of the talking box, which draws over it (a head stands just behind its box) and would hide what
// of the head lies under it.
TEST_F(ShippedBoxesTest, EverySpeakersHeadShowsWholeBesideTheTalkingBox)
{
    const size_t count = CoLevelInfo::levels(g_currentEnv.get()).size();
    ASSERT_GE(count, 6u);
    std::vector<std::string> faults;
    std::set<std::string> speakers;
    for (int level = 0; level < int(count); ++level) {
        // Entered as for the first time, so that its dialogue plays.
        CoPlayerData* progress = CoPlayerData::of(g_currentEnv.get());
        ASSERT_NE(progress, nullptr);
        progress->m_startedLevels.clear();
        progress->save();
        ASSERT_NE(enterLevel(level), nullptr) << level;
        Env* env = g_currentEnv.get();
        CoDirector::changeState(env, "talky");
        for (int line = 0; stateName() == "talky"; ++line) {
            ASSERT_LT(line, 40);
            auto* talky = dynamic_cast<StateTalky*>(CoDirector::find(env)->m_state.get());
            ASSERT_TRUE(talky && talky->m_box && talky->m_script);
            // The whole line, shown long enough for a press to take it away.
            talky->onBoxPressed();
            for (int i = 0; i < 30; ++i)
                think();
            const std::string speaker = talky->m_script->m_blocks[size_t(talky->m_line)]->m_name;
            const std::string what = "level " + std::to_string(level) + " line " + std::to_string(line) + ", " + speaker;
            GameObject* head = talky->m_box->findChild(speaker);
            const Rect box = drawn::onScreen(talky->m_box.get());
            const Rect drawnHead = head ? drawn::treeOnScreen(head) : Rect();
            if (drawnHead.isEmpty()) {
                faults.push_back(what + ": no head drawn");
            } else {
                speakers.insert(speaker);
                if (drawn::cover(drawnHead, box))
                    faults.push_back(what + ": the head " + describe(drawnHead) + " lies partly under the talking box " +
                                     describe(box));
                if (drawn::onTheScreen(drawnHead) != drawnHead)
                    faults.push_back(what + ": the head " + describe(drawnHead) + " runs off the screen");
            }
            talky->onBoxPressed();
        }
    }
    EXPECT_EQ(speakers, (std::set<std::string>{"brannock", "caplin", "mirelle"}));
    EXPECT_TRUE(faults.empty()) << joinLines(faults);
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

// Every step of every level's tutorial as a player walks it, and every level's builder, in every
// view the wheel and Tab reach; then the battle is lost and tried again: no hint the player has
// answered comes back, and what does come stands as clear.
TEST_F(ShippedBoxesTest, EveryHintStandsClearInEveryViewAndNoneAnsweredComesBackOnARetry)
{
    // As a new game: no step answered before.
    CoTutorial::forgetAnswered();
    const size_t count = CoLevelInfo::levels(g_currentEnv.get()).size();
    ASSERT_GE(count, 6u);
    std::vector<std::string> faults;
    std::set<std::string> seen;
    for (int level = 0; level < int(count); ++level) {
        enterBuilder(level);
        Env* env = g_currentEnv.get();
        ASSERT_NE(builder(), nullptr) << level;
        const std::string name = "level " + std::to_string(level);
        auto* bar = componentOf<CoBuilderLeftBar>(barGo());
        WoGraphical* world = env->getWoGraphical("default");
        auto pointAt = [&](GameObject* go, bool inWorld) {
            ASSERT_NE(go, nullptr);
            ::pointAt(*world, *go, inWorld);
        };

        // The builder as it opens, looked around in.
        checkViews(name, nullptr, faults);

        // The drift mines, over the time a newcomer takes to build.
        if (!hazards().empty())
            for (int i = 0; i < 45 * 60; ++i) {
                think();
                if (i % 30 == 0)
                    checkView(name + " at " + std::to_string(i / 60) + " s of building", nullptr, faults);
            }

        // Each step's box, answered as a player answers it; held, so that no later box is taken for
        // one already checked.
        std::vector<StrongPtr<GameObject>> checked;
        std::set<std::string> shownHere;
        GameObject* tutorial = env->findGo("/activeLevel/tutorial");
        // The next box not checked yet, once it has stood 12 frames; none once the tutorial has
        // ended or the frames given have run out.
        auto nextBox = [&](int& frames) -> GameObject* {
            for (; tutorial && frames > 0; --frames) {
                think();
                if (!env->findGo("/activeLevel/tutorial"))
                    return nullptr;
                std::vector<GameObject*> hints;
                tutorial->collectWithComponent("tutorialBox", hints);
                if (hints.empty() || std::find(checked.begin(), checked.end(), hints[0]) != checked.end())
                    continue;
                for (int i = 0; i < 12; ++i)
                    think();
                checked.emplace_back(hints[0]);
                return hints[0];
            }
            return nullptr;
        };
        int frames = 400;
        while (GameObject* hintGo = nextBox(frames)) {
            const std::string step = hintGo->templName();
            seen.insert(step);
            shownHere.insert(step);
            // The information of a piece, or of the resource display, shows only while the pointer
            // is on it, and so does the tip that points into it.
            std::function<bool()> hold;
            GameObject* heldPiece = env->findGo("/activeLevel/enemyShip000")
                                        ? env->findGo("/activeLevel/enemyShip000")->findDescendant("piece352")
                                        : nullptr;
            if (step == "materialPieceTip")
                hold = [&] { return heldPiece && ::pointAt(*world, *heldPiece, true); };
            else if (step == "tierTip")
                hold = [&] { return ::pointAt(*world, *barGo()->findDescendant("resourceDisplay"), false); };
            checkViews(name + " " + step, hintGo, faults, hold);
            if (s_holdLost) {
                // The view took the piece from under the pointer, which answered the step.
                EXPECT_EQ(step, "materialPieceTip") << name;
                EXPECT_TRUE(hintGo->isDestroyed()) << name << " " << step << " stays with the pointer off its piece";
                continue;
            }
            ASSERT_FALSE(hintGo->isDestroyed()) << name << " " << step << " went while the player looked around";
            if (step == "firstLevelIntro" && !seen.count("firstLevelOpenGuns")) {
                // The player opens the structure tray first: the box that points at the gun tab comes
                // instead, and the gun's box again once the gun tray is back.
                bar->selectTab(0);
            } else if (step == "firstLevelOpenGuns") {
                bar->selectTab(1);
            } else if (step == "firstLevelIntro") {
                // The pea gun put on the block beside the root and welded there, as a drop does.
                GameObject* ship = env->findGo("/activeLevel/ship");
                StrongPtr<GameObject> gun = env->findTempl("/templs/ship/pieces/guns/peaGunLv0")->instantiateChild(ship, false);
                gun->getPlacement()->setTransform(makeTranslation(goPosition(ship) + Vec2(102.5f, -77.5f)));
                gun->init();
                BuilderPlacement::rebuildJoints(ship);
            } else if (step == "tierIntro") {
                pointAt(barGo()->findDescendant("resourceDisplay"), false);
            } else if (step == "tierTip") {
                // Another piece's information ends the medals' tip.
                std::vector<GameObject*> pieces;
                env->findGo("/activeLevel/ship")->collectWithComponent("piece", pieces);
                ASSERT_FALSE(pieces.empty());
                pointAt(pieces.front(), true);
            } else if (step == "materialPieceTip") {
                mousePosition = kParked;
            } else if (step == "materialPiece") {
                pointAt(env->findGo("/activeLevel/enemyShip000")->findDescendant("piece352"), true);
            } else if (step == "materialSelectGuns") {
                bar->selectTab(1);
            } else if (step == "materialGun") {
                for (const auto& s : bar->m_slots)
                    if (s.pieceGo->templName() == "peaGunLv0")
                        pointAt(s.slotGo.get(), false);
            }
        }
        if (!tutorial)
            continue;
        // What stays shown at the end waits for the battle; every other box was answered.
        std::vector<GameObject*> left;
        tutorial->collectWithComponent("tutorialBox", left);
        for (GameObject* hint : left)
            shownHere.erase(hint->templName());
        mousePosition = kParked;

        // The battle, lost, and tried again.
        DirectorPhases::setPhase(env, "battleIntro");
        think();
        DirectorPhases::setPhase(env, "battle");
        CoLevelLogic* logic = CoLevelLogic::find(env);
        ASSERT_NE(logic, nullptr);
        logic->m_battleOver = true;
        logic->m_loserTeam = 0;
        logic->endBattle(false);
        GameObject* retry = env->findGo("/activeLevel/menu") ? env->findGo("/activeLevel/menu")->findDescendant("buttonRetry") : nullptr;
        ASSERT_NE(retry, nullptr) << name;
        componentOf<CoUiButton>(retry)->m_pressEvent->fire();
        mainLoop().runFrame();
        for (int i = 0; i < 10 && !g_currentEnv->findGoWithComponent("shipBuilder"); ++i)
            mainLoop().runFrame();
        ASSERT_NE(builder(), nullptr) << name;
        mousePosition = kParked;
        settleCamera();
        env = g_currentEnv.get();
        tutorial = env->findGo("/activeLevel/tutorial");
        checked.clear();
        frames = 120;
        while (GameObject* hintGo = nextBox(frames)) {
            if (shownHere.count(hintGo->templName()))
                faults.push_back(name + ", tried again: the answered hint " + hintGo->templName() + " is asked again");
            checkViews(name + ", tried again, " + hintGo->templName(), hintGo, faults);
        }
    }
    // Every step that shows a box was seen.
    for (const char* step : {"firstLevelIntro", "firstLevelOpenGuns", "firstLevelGunGui", "tierIntro", "tierTip",
                             "aimPiece", "materialPiece", "materialPieceTip", "materialGun", "materialGunTip"})
        EXPECT_TRUE(seen.count(step)) << step;
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << joinLines(faults);
    EXPECT_EQ(s_errors->count(), 0u) << (s_errors->count() ? s_errors->messages()[0] : "");
}

} // namespace
