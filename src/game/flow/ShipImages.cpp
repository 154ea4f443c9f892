/*
 * Renders a picture of each ship the levels hold and saves it as a PNG. renderShipImages walks the
 * level list; for each level's "level" template folder, collectLevelShips keeps the ship templates
 * and records each one's first parent and whether its placement transform mirrors it.
 * renderShipImage then draws each pair in a throwaway environment: the image level is linked in as
 * "/activeLevel", the ship is made and run for one tick, and every world is drawn. That
 * environment is killed before the window's pixels are read back, encoded and written.
 */
#include "flow/ShipImages.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "base/Log.h"
#include "core/CoPlacement.h"
#include "core/CoTempl.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/EnvDir.h"
#include "core/GoTempl.h"
#include "core/TemplDir.h"
#include "core/WoThinker.h"
#include "flow/CoCameraGameAuto.h"
#include "flow/CoLevelInfo.h"
#include "os/Files.h"
#include "platform/Screen.h"
#include "render/RenderManager.h"
#include "render/WoGraphical.h"

#include <GL/glew.h>
#include <IL/il.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr float kImageZoom = 0.4f;
const char* const kImageLevel = "/levels/shipImageUtil";
const char* const kImageFolder = "save";

// The "transform" the template's placement sets, here or up its inheritance; null when none does.
const Mat3* placementTransform(GoTempl* templ)
{
    // The template's own placement goes in first, ahead of those collectCoTempls adds, so the
    // first entry that sets "transform" wins.
    std::vector<CoTemplProps*> placements;
    auto own = templ->m_coTempls.find("placement");
    if (own != templ->m_coTempls.end())
        if (auto* props = dynamic_cast<CoTemplProps*>(own->second.get()))
            placements.push_back(props);
    templ->collectCoTempls<CoTemplProps>("placement", placements);
    // Null entries are passed over, as are placements that leave "transform" unset.
    for (CoTemplProps* p : placements)
        if (p && p->isSet("transform"))
            if (const Mat3* m = p->value<Mat3>("transform"))
                return m;
    return nullptr;
}

// The ships of one level folder: the full name of each ship template's first parent and whether
// it is mirrored, in the folder's load order.
void collectLevelShips(TemplDir* dir, std::vector<std::pair<std::string, bool>>& out)
{
    dir->forEachTempl([&](const std::string&, StrongPtr<GoTempl> templ) {
        // A template with no parent list is skipped, since the parent's full name is what gets
        // recorded.
        if (!templ || templ->m_templs.empty() || !templ->hasCoTempl("ship"))
            return;
        GoTempl* parent = nullptr;
        try {
            // The parent is resolved relative to the ship template itself. A throw and a null
            // result end the same way: a report, and no entry.
            parent = dir->resolveTemplPath(templ->m_templs.front(), templ.get());
        } catch (const TemplNotFoundException&) {
            parent = nullptr;
        }
        if (!parent) {
            reportError(formatString("Ship image: template %s names a missing parent %s", templ->fullName(),
                                     templ->m_templs.front()));
            return;
        }
        const Mat3* transform = placementTransform(templ.get());
        // No transform, or one that does not mirror, records false.
        out.emplace_back(parent->fullName(), transform && transform->isMirrored());
    });
}

} // namespace

std::string shipImageFileName(const std::string& templPath)
{
    // For example, "/templs/ships/raft" becomes "_templs_ships_raft", giving
    // "save/ship_templs_ships_raft.png". Only "/" is replaced.
    std::string name = templPath;
    for (char& c : name)
        if (c == '/')
            c = '_';
    return formatString("%s/ship%s.png", kImageFolder, name);
}

void renderShipImages(Env* env)
{
    if (!env)
        return;
    // Duplicates are kept. A parent used in several levels is rendered once per use, and each
    // render replaces the same file, so the last use's mirroring is the one that stays.
    std::vector<std::pair<std::string, bool>> ships;
    for (const StrongPtr<GameObject>& level : CoLevelInfo::levels(env)) {
        auto* info = componentOf<CoLevelInfo>(level.get());
        if (!info)
            continue;
        std::string path = info->levelPath();
        // Levels with no path, no template folder or no "level" subfolder add nothing and report
        // nothing.
        if (path.empty())
            continue;
        TemplDir* levelDir = env->findTemplDir(path);
        if (!levelDir)
            continue;
        auto it = levelDir->m_subdirs.find("level");
        if (it != levelDir->m_subdirs.end() && it->second)
            collectLevelShips(it->second.get(), ships);
    }
    // A failed render returns false after its report, and the loop goes on with the next ship.
    for (const auto& [name, mirrored] : ships)
        renderShipImage(name, mirrored);
}

bool renderShipImage(const std::string& templPath, bool mirrored)
{
    const std::string fileName = shipImageFileName(templPath);

    // A fresh template root and Env of their own, so the game's running environment passed to
    // renderShipImages is never touched.
    StrongPtr<TemplDir> root(new TemplDir);
    root->open("/objects/");
    StrongPtr<Env> env(new Env(root));
    env->m_rootDir->link("/activeLevel", kImageLevel);
    // The level's objects are made before the ship, so the ship is drawn over them.
    env->getEnvDir("/activeLevel")->instantiateAll();
    // The path is looked up in this new environment, so it must be a full template path, as
    // collectLevelShips records.
    GoTempl* templ = env->findTempl(templPath);
    StrongPtr<GameObject> ship =
        templ ? templ->instantiate(env->getEnvDir("/activeLevel"), false) : StrongPtr<GameObject>();
    if (!ship) {
        reportError(formatString("Ship image: no ship template %s", templPath));
        // The environment is killed on every exit path, so none of its objects outlive the call.
        env->killAll();
        return false;
    }
    if (CoPlacement* placement = ship->getComponentOrWarn<CoPlacement>()) {
        Mat3 m = Mat3::identity();
        // The first entry of the identity is negated when mirrored, which flips the first axis.
        // This transform replaces whatever placement the template set.
        m.m[0] = mirrored ? -1.0f : 1.0f;
        placement->setTransform(m);
    }
    ship->init();
    // One tick of 1/60 s runs the thinkers once, so the bounds below are taken after the ship has
    // settled.
    env->m_woThinker->think(1.0f / 60.0f);

    const Rect bounds = CoCameraGameAuto::shipBounds(ship.get());
    WoGraphical* world = env->getWoGraphical("default");
    world->m_center = bounds.center();
    world->m_zoom = kImageZoom;

    RenderManager* rm = renderManager();
    // The projection spans the design size with y growing downward, whatever the window size is.
    resetDepthCounter();
    glViewport(GLint(viewportRect.x), GLint(viewportRect.y), GLsizei(viewportRect.width), GLsizei(viewportRect.height));
    // A clear alpha of 0 leaves undrawn pixels transparent in the PNG.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    rm->m_projection = orthoMatrix(0, float(kDesignWidth), float(kDesignHeight), 0, -1, 1);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    renderEnvWorlds(*env);
    // Queued drawing must reach the framebuffer before the pixels are read.
    rm->flush();
    glDisable(GL_DEPTH_TEST);
    // The pixels already sit in the framebuffer, so the environment can be killed before the
    // readback.
    env->killAll();

    // The whole window is read, not only the viewport.
    const int width = int(windowSize.m[0]), height = int(windowSize.m[1]);
    if (width <= 0 || height <= 0) {
        reportError(formatString("Ship image %s: the window has no pixels", fileName));
        return false;
    }
    // Four bytes per pixel: a 1920 x 1080 window needs 8,294,400 bytes.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    // An alignment of 1 packs the rows with no padding, matching the buffer size computed above.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

    // GL gives the rows bottom first, which is how the image library keeps an image made from
    // pixels: the PNG comes out the right way up.
    ILuint image = 0;
    ilGenImages(1, &image);
    ilBindImage(image);
    ilTexImage(ILuint(width), ILuint(height), 1, 4, IL_RGBA, IL_UNSIGNED_BYTE, pixels.data());
    // The encoder writes into a buffer twice the raw size; a returned size of 0 is taken as
    // failure.
    std::vector<uint8_t> png(pixels.size() * 2);
    const ILuint pngSize = ilSaveL(IL_PNG, png.data(), ILuint(png.size()));
    // The image is released before the result is checked, so every path frees it.
    ilBindImage(0);
    ilDeleteImages(1, &image);
    if (pngSize == 0) {
        reportError(formatString("Ship image %s could not be encoded", fileName));
        return false;
    }
    // Written whole through a temporary file, so an interrupted run never leaves a torn image.
    if (os::makeDir(std::string(kImageFolder) + "/") == os::MakeDirResult::Failed) {
        reportError(formatString("Ship image %s: folder %s could not be made", fileName, kImageFolder));
        return false;
    }
    std::string error;
    if (os::replaceFile(fileName, png.data(), size_t(pngSize), error) == os::ReplaceResult::Failed) {
        reportError(formatString("Ship image %s could not be written: %s", fileName, error));
        return false;
    }
    logFormat("render", "ship image %s", fileName);
    return true;
}
