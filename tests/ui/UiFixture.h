#pragma once
// A level of pointer targets over a temporary template tree, driven through the real input
// dispatch: mouse button 1 ("buildSelect") goes through the binding table and the focus stack,
// and each frame polls the input, places the pointer and runs one think pass.
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/GoTempl.h"
#include "core/Env.h"
#include "core/WoThinker.h"
#include "flow/CoGame.h"
#include "fs/FsTestTree.h"
#include "platform/Input.h"
#include "platform/InputButtonHandler.h"
#include "platform/InputFocusGroup.h"
#include "ui/CoUiDispatch.h"
#include "ui/CoUiTarget.h"
#include "support/InputReset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace uitest {

// A 100 x 100 square target centred at (x, y); extra is appended inside the object.
inline std::string target(const std::string& name, float x, float y, const std::string& extra = "",
                          const std::string& space = "default")
{
    return "<go name=\"" + name + "\"><placement><transform><translate>" + std::to_string(x) + ", " +
           std::to_string(y) + "</translate></transform><spaceName>" + space +
           "</spaceName></placement><shapeSource><shape><convexPoly><vertices><entry>-50, -50</entry>"
           "<entry>50, -50</entry><entry>50, 50</entry><entry>-50, 50</entry></vertices></convexPoly></shape>"
           "</shapeSource><uiTarget/>" +
           extra + "</go>";
}

inline std::string layer(float value)
{
    return "<renderLayer><layer>" + std::to_string(value) + "</layer></renderLayer>";
}

// A screen root (no placement, so its children keep their own transforms and spaces).
inline std::string screen(const std::string& name, const std::string& children, const std::string& extra = "")
{
    return "<go name=\"" + name + "\"><focusGroup/><uiDispatch/>" + extra + children + "</go>";
}

// A screen whose keys take the target named focus and whose cancel is the one named cancel ("":
// none).
inline std::string box(const std::string& name, const std::string& children, const std::string& focus,
                       const std::string& cancel, const std::string& attributes = "")
{
    return "<go name=\"" + name + "\"" + attributes + "><focusGroup/><uiDispatch>" +
           (focus.empty() ? "" : "<focus>" + focus + "</focus>") + (cancel.empty() ? "" : "<cancel>" + cancel + "</cancel>") +
           "</uiDispatch>" + children + "</go>";
}

} // namespace uitest

class UiTest : public ::testing::Test {
protected:
    UiTest()
    {
        tree.put("proj/bin/data/objects/templs/game/game.xml", "<gos><go name=\"game\"><game/></go></gos>");
        resetInput();
    }
    ~UiTest() override
    {
        if (g_currentEnv)
            g_currentEnv->killAll();
        g_currentEnv = nullptr;
        resetInput();
    }
    static void resetInput()
    {
        onMouseUp(1);
        clearTestInput();
    }

    // Loads the level "/levels/ui" made of these objects.
    void load(const std::string& gos)
    {
        tree.put("proj/bin/data/objects/levels/ui/level.xml", "<gos>" + gos + "</gos>");
        CoGame::loadLevel("/levels/ui", {}, nullptr);
        ASSERT_TRUE(g_currentEnv);
    }
    // A level object by name, then its children by name: "s/a/child".
    static GameObject* go(const std::string& path)
    {
        size_t cut = path.find('/');
        GameObject* o = g_currentEnv->findGo("/levels/ui/" + path.substr(0, cut));
        while (o && cut != std::string::npos) {
            size_t next = path.find('/', cut + 1);
            o = o->findChild(path.substr(cut + 1, next == std::string::npos ? std::string::npos : next - cut - 1));
            cut = next;
        }
        return o;
    }
    template <class T>
    static T* co(const std::string& path)
    {
        return componentOf<T>(go(path));
    }
    // One frame: input poll (queued action calls run), the pointer, one think pass.
    static void frame(Vec2 pointer)
    {
        pollInput();
        mousePosition = pointer;
        g_currentEnv->m_woThinker->think(1.0f / 60);
    }
    static void press() { onMouseDown(1); }
    static void release(bool onBox = false) { onMouseUp(1, onBox); }
    // A key pressed in one frame and let go in the next, the pointer at p: 13 Enter, 27 Esc.
    static void key(int code, Vec2 p)
    {
        onKeyDown(code);
        frame(p);
        onKeyUp(code);
        frame(p);
    }

    // Logs "<name> hover+/-" and "<name> press+/-" of the target at the path.
    void watch(const std::string& path)
    {
        GameObject* o = go(path);
        ASSERT_NE(o, nullptr) << path;
        CoUiTarget* t = componentOf<CoUiTarget>(o);
        ASSERT_NE(t, nullptr) << path;
        t->m_hoverEvent->connect(o, [this, path](bool on) { log.push_back(path + (on ? " hover+" : " hover-")); });
        t->m_pressEvent->connect(o, [this, path](bool on) { log.push_back(path + (on ? " press+" : " press-")); });
    }

    // Logs "<name> ended on" or "<name> ended off" at each release of the target at the path.
    void watchEnd(const std::string& path)
    {
        CoUiTarget* t = componentOf<CoUiTarget>(go(path));
        ASSERT_NE(t, nullptr) << path;
        t->m_pressEvent->connect(go(path), [this, path, t](bool pressed) {
            if (!pressed)
                log.push_back(path + (t->m_releasedOff ? " ended off" : " ended on"));
        });
    }

    FsTestTree tree;
    std::vector<std::string> log;
};
