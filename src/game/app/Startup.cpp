#include "app/Startup.h"

#include "app/DataBuild.h"
#include "app/MainLoop.h"
#include "base/ConsoleLog.h"
#include "base/ErrorReport.h"
#include "base/Log.h"
#include "base/Timer.h"
#include "fs/fileSystem.h"
#include "os/DisplayWaits.h"
#include "os/MessageBox.h"
#include "os/QuitSignals.h"
#include "platform/Config.h"
#include "platform/Input.h"
#include "platform/Screen.h"
#include "platform/Window.h"
#include "render/RenderManager.h"

#include <GL/glew.h>
#include <IL/il.h>

#include <algorithm>
#include <cstdlib>

namespace {

void startupLog(const char* text)
{
    logFormat("startup", text);
}

} // namespace

void initPlatform()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    consoleConnect();
    fs::init();
    g_config = new Config("/config/config.xml");
}

void startupDisplay(bool show)
{
    startupLog("begin");
    (void)g_config->getBool("mouseControl", true);
    int height = g_config->getInt("screenSize.y", 720);
    int width = g_config->getInt("screenSize.x", 1280);
    setScreenSize(float(std::max(width, 640)), float(std::max(height, 480)));

    startupLog("time");
    initTimer();
    startupLog("input");
    initInput();
    startupLog("display");
    initDisplay(show);
    glEnable(GL_TEXTURE_2D);
    pollInput();
    // The extension entry points; a compatibility context may report a harmless GL error here.
    glewExperimental = GL_TRUE;
    GLenum glewStatus = glewInit();
    if (glewStatus != GLEW_OK) {
        const std::string why = reinterpret_cast<const char*>(glewGetErrorString(glewStatus));
        logFormat("startup", "glewInit failed: %s", why);
        // The loader fails on the window system's extensions too (a context made through EGL has
        // no GLX display) while every entry point the renderer calls is there: only a context
        // that lacks them, or none that answers, leaves nothing to draw with.
        if (!glGetString(GL_VERSION) || !glCreateShader || !glShaderSource || !glUseProgram || !glGenBuffers ||
            !glBindBuffer || !glBufferData || !glVertexAttribPointer || !glGetUniformLocation)
            endWithoutWindow("its OpenGL context lacks what the game draws with (" + why + ")");
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    ilInit();
    runDataBuild();
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    // The developer's crash test: stops start-up with a fatal error.
    if (g_config->peekInt("crashTest", 0) != 0) {
        logFormat("startup", "crashTest");
        std::abort();
    }
    logFormat("startup", "max texture size %d", int(maxTextureSize));
}

void gameMain()
{
    // TERM, INT and HUP are the game's before anything waits on the display (SDL puts its own
    // handler only where it finds none): a start waiting there ends at once, the frame loop takes
    // them as the system's quit request.
    os::QuitSignals::install();
    // Every try on the display made again is in the log, whoever made it (the hold, the video
    // start, a box).
    os::DisplayWaits::instance().setRetryHook([](const std::string& why) { logFormat("startup", "%s", why); });
    // Reports ask the player in the window system's box; Cancel ends the game.
    setErrorBox([](const std::string& text) {
        switch (os::showRetryCancelBox("fp", text)) {
        case os::BoxAnswer::Cancel:
            return ErrorBoxAnswer::Cancel;
        case os::BoxAnswer::NotShown:
            // A quit signal closed the box (or kept it from showing): the game ends as asked,
            // rather than playing on as for a box that could not be shown.
            if (os::QuitSignals::pending())
                endForQuitSignal();
            return ErrorBoxAnswer::NotShown;
        case os::BoxAnswer::Retry:
            break;
        }
        return ErrorBoxAnswer::Retry;
    });
    initPlatform();
    mainLoop().setFrameRate(g_config->getInt("maxFrameRate", 60));
    RenderManager::create();
    startupDisplay(true);
    renderManager()->initGl();
    mainLoop().runMainLoop();
}
