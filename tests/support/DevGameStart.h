#pragma once
// The game's start-up for tests that run it over a developer's tree (makeDevTreeCopy): the
// mounts, configuration, clocks, input, a hidden window with its GL context, the data build and
// the renderer's resources, as a first start does them. False when GL cannot be set up.
#include "fs/fileSystem.h"
#include "platform/Config.h"
#include "platform/DataBuild.h"
#include "platform/Input.h"
#include "platform/Window.h"
#include "base/Timer.h"
#include "render/RenderManager.h"

#include <GL/glew.h>
#include <IL/il.h>

#include <string>

inline bool startGameOverDevTree(const std::string& tree, const std::string& save)
{
    fs::initMounts(tree + "/install/", save);
    g_config = new Config("/config/config.xml");
    initTimer();
    initInput();
    RenderManager::create();
    initDisplay(false);
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK)
        return false;
    while (glGetError() != GL_NO_ERROR) {
    }
    glEnable(GL_TEXTURE_2D);
    ilInit();
    runDataBuild();
    renderManager()->initGl();
    return true;
}
