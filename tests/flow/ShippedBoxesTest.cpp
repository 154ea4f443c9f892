// Nothing the game puts in front of the ships hides them: in every shipped level, played from a
// first start, each line of the dialogue (its box, text and speaker's head) and, at the builder's
// first view, the tooltip of every tray piece, of the resource display and of an enemy piece, and
// the tutorial's hint with its pointers, are measured where they are drawn on the screen and must
// lie clear of both ships as drawn.
#include "app/MainLoop.h"
#include "builder/CoBuilderLeftBar.h"
#include "builder/CoShipBuilder.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/WoThinker.h"
#include "flow/CoCamera.h"
#include "flow/CoDirector.h"
#include "flow/CoLevelInfo.h"
#include "flow/StateDisplayUnlocks.h"
#include "flow/StateTalky.h"
#include "flow/StateIntro.h"
#include "platform/Input.h"
#include "render/WoGraphical.h"
#include "ship/CoTeamOwned.h"
#include "ui/CoTutorialBox.h"

#include "support/DrawnRects.h"
#include "support/ShippedGameTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using drawn::describe;

class ShippedBoxesTest : public ShippedGameTest {
protected:
    static void think() { g_currentEnv->m_woThinker->think(1.0f / 60); }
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
    // it touches no ship but its target's, of that ship no piece but its target (bar a sliver),
    // and covers no more than a sixth of the target itself (its tip, inside the target's edge).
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
                    if (drawn::areaInside(pointer, s.screen) > 1)
                        faults.push_back(which + " crosses " + s.name + " " + describe(s.screen));
                    continue;
                }
                std::vector<GameObject*> pieces;
                s.go->collectWithComponent("piece", pieces);
                float others = 0;
                for (GameObject* piece : pieces) {
                    if (piece == target)
                        continue;
                    const Rect r = drawn::treeOnScreen(piece);
                    const Rect shared(std::max(r.x0, aim.x0), std::max(r.y0, aim.y0), std::min(r.x1, aim.x1),
                                      std::min(r.y1, aim.y1));
                    others += drawn::areaInside(pointer, r) - drawn::areaInside(pointer, shared);
                }
                if (others > kSliver)
                    faults.push_back(which + " lies on " + std::to_string(int(others)) + " square units of " + s.name +
                                     "'s other pieces on its way to " + target->templName());
                const float onTarget = drawn::areaInside(pointer, aim);
                if (onTarget > aim.width() * aim.height() / 6)
                    faults.push_back(which + " covers " + std::to_string(int(onTarget)) + " square units of its target " +
                                     target->templName() + " " + describe(aim));
            }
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
};

TEST_F(ShippedBoxesTest, NoBoxOfTheDialogueOrTheBuilderCoversEitherShip)
{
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

} // namespace
