#pragma once
// The game's start-up as the GL tests need it, over whatever install folder is mounted: the
// configuration, clocks and input, a hidden window with its GL context (Xvfb and Mesa's software
// renderer in the test runs), GLEW and the image library; then, as asked, the data build and the
// render manager with its GL resources. Once per test program: the window lives until exit.
#include "base/Timer.h"
#include "platform/Config.h"
#include "app/DataBuild.h"
#include "platform/Input.h"
#include "platform/Window.h"
#include "render/RenderManager.h"

#include <GL/glew.h>
#include <IL/il.h>
#include <gtest/gtest.h>

struct GlStart {
    bool renderer = true;   // the render manager and its shaders (needs "/assets/shaders")
    bool dataBuild = false; // build the game's data (sprite files and packs) as a first start does
    bool show = false;      // a mapped window, which the pointer can enter
};

inline void startGl(GlStart what = {})
{
    g_config = new Config("/config/config.xml");
    initTimer();
    initInput();
    if (what.renderer)
        RenderManager::create();
    initDisplay(what.show);
    glewExperimental = GL_TRUE;
    ASSERT_EQ(glewInit(), GLenum(GLEW_OK));
    // GLEW's probing leaves errors behind; the tests check that drawing adds none.
    while (glGetError() != GL_NO_ERROR) {
    }
    glEnable(GL_TEXTURE_2D);
    ilInit();
    if (what.dataBuild)
        runDataBuild();
    if (what.renderer)
        renderManager()->initGl();
}
