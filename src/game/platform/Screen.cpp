#include "platform/Screen.h"

#include "platform/Config.h"

#include <vector>

namespace {

std::vector<std::function<void()>>& screenSizeListeners()
{
    static std::vector<std::function<void()>> listeners;
    return listeners;
}

} // namespace

Vec2 windowSize;
ViewportRect viewportRect;
Vec2 screenScale;
Vec2 screenScaleInv;

ScreenGeometry computeScreenGeometry(float w, float h)
{
    ScreenGeometry g;
    g.viewport = {0, 0, w, h};
    const float k = 16.0f / 9.0f;
    float r = w / h;
    // The offsets are worked out with the product unrounded (16/9 as a float times the height is a
    // hair above the exact width), then truncated to whole pixels; the sizes are not truncated.
    if (r > k) {
        // Wider than 16:9: bars left and right.
        g.viewport.x = float(int((double(w) - double(k) * double(h)) * 0.5));
        g.viewport.width = k * h;
    } else if (r < k) {
        // Taller: bars top and bottom.
        g.viewport.y = float(int((double(h) - 0.5625 * double(w)) * 0.5));
        g.viewport.height = 0.5625f * w;
    }
    g.scale = g.viewport.width / float(kDesignWidth);
    return g;
}

void setScreenSize(float w, float h)
{
    // A minimised window reports no area: keep the last geometry (and the remembered size) rather
    // than a zero scale.
    if (!(w > 0) || !(h > 0))
        return;
    windowSize = Vec2(w, h);
    ScreenGeometry g = computeScreenGeometry(w, h);
    viewportRect = g.viewport;
    screenScale = Vec2(g.scale, g.scale);
    screenScaleInv = Vec2(1.0f / g.scale, 1.0f / g.scale);

    if (!g_config->getBool("fullScreen", false)) {
        g_config->setInt("screenSize.x", int(w));
        g_config->setInt("screenSize.y", int(h));
    }

    for (const auto& listener : screenSizeListeners())
        listener();
}

void addScreenSizeListener(std::function<void()> listener)
{
    screenSizeListeners().push_back(std::move(listener));
}

Vec2 windowToDesign(const Vec2& p)
{
    return Vec2((p.x() - viewportRect.x) / viewportRect.width * float(kDesignWidth),
                (p.y() - viewportRect.y) / viewportRect.height * float(kDesignHeight));
}
