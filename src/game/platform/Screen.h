#pragma once
#include "base/Matrix.h"

#include <functional>

// The screen geometry: the window's client size, the 16:9 letterboxed drawing area inside it and
// the scale between window pixels and the 1920 x 1080 design area.

struct ViewportRect {
    float x = 0, y = 0, width = 0, height = 0;
};

constexpr int kDesignWidth = 1920;
constexpr int kDesignHeight = 1080;

extern Vec2 windowSize;
extern ViewportRect viewportRect;
// Window pixels per design unit (both components equal), and its inverse.
extern Vec2 screenScale;
extern Vec2 screenScaleInv;

// The geometry of a client size, without side effects.
struct ScreenGeometry {
    ViewportRect viewport;
    float scale = 0;
};
ScreenGeometry computeScreenGeometry(float width, float height);

// Recomputes the geometry for a new client size; when not full screen the size is remembered in
// the configuration ("screenSize.x", "screenSize.y").
// Then calls the screen-size listeners, in the order they were added.
void setScreenSize(float width, float height);
// Called after every change of the geometry (text is rendered again at the new pixel scale).
void addScreenSizeListener(std::function<void()> listener);

// A point in client pixels (origin top-left, y down) in design units.
Vec2 windowToDesign(const Vec2& p);
