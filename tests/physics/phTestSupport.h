/*
 * Test helpers for the physics tests. phReportRecorder swaps in its own report function while it
 * lives and keeps every message in one static list that all recorders share. phMakePolygon turns
 * vertex lists into shapes and throws when the engine's Set refuses them; phMakeBox builds on it.
 * phRandomConvexPolygon draws points, takes their hull with phConvexHull and retries until the
 * result passes.
 */
#pragma once

#include "Collision/Shapes/phPolygonShape.h"
#include "Common/phSettings.h"

#include <algorithm>
#include <initializer_list>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

// Records the engine's reports while it lives and restores the previous report function after.
class phReportRecorder
{
public:
	// The shared list is cleared before Record is installed, so count() covers only reports made
	// since this recorder was built.
	phReportRecorder() { messages().clear(); m_previous = phSetReportFunction(&Record); }
	~phReportRecorder() { phSetReportFunction(m_previous); }

	// Copying is deleted so that each install is undone by exactly one destructor.
	phReportRecorder(const phReportRecorder&) = delete;
	phReportRecorder& operator=(const phReportRecorder&) = delete;

	// A function-local static, reachable from the static Record, which receives no object pointer.
	static std::vector<std::string>& messages()
	{
		static std::vector<std::string> s_messages;
		return s_messages;
	}

	size_t count() const { return messages().size(); }

private:
	static void Record(const char* message) { messages().push_back(message); }

	phReportFunction m_previous;
};

inline phPolygonShape phMakePolygon(std::initializer_list<phVec2> vertices)
{
	std::vector<phVec2> vs(vertices);
	phPolygonShape polygon;
	// A refusal throws, so a test with a bad shape fails at this call rather than later.
	bool ok = polygon.Set(vs.data(), static_cast<int32>(vs.size()));
	if (!ok)
	{
		throw std::runtime_error("test polygon refused");
	}
	return polygon;
}

// An axis-aligned box of half-widths hx, hy about a centre, counter-clockwise from the lower left.
inline phPolygonShape phMakeBox(float32 hx, float32 hy, phVec2 center = phVec2(0.0f, 0.0f))
{
	return phMakePolygon({
		center + phVec2(-hx, -hy), center + phVec2(hx, -hy),
		center + phVec2(hx, hy), center + phVec2(-hx, hy)});
}

inline phTransform phMakeTransform(float32 x, float32 y, float32 angle)
{
	phTransform xf;
	xf.Set(phVec2(x, y), angle);
	return xf;
}

// The convex hull (counter-clockwise, no collinear points) of a point set.
inline std::vector<phVec2> phConvexHull(std::vector<phVec2> points)
{
	// Andrew's monotone chain: sorting by x, then y, lets one forward pass build the lower hull
	// and one backward pass the upper.
	std::sort(points.begin(), points.end(), [](const phVec2& a, const phVec2& b)
	{
		return a.x < b.x || (a.x == b.x && a.y < b.y);
	});
	size_t n = points.size();
	// Fewer than three points come back sorted, not as a hull; callers check the size.
	if (n < 3)
	{
		return points;
	}
	std::vector<phVec2> hull(2 * n);
	size_t k = 0;
	for (size_t i = 0; i < n; ++i)
	{
		// A cross product of 0 or less is a clockwise turn or a collinear point, so the last point
		// is popped, which also drops collinear points.
		while (k >= 2 && phCross(hull[k - 1] - hull[k - 2], points[i] - hull[k - 2]) <= 0.0f)
		{
			--k;
		}
		hull[k++] = points[i];
	}
	// t = k + 1 stops the upper pass from popping points of the lower hull.
	for (size_t i = n - 1, t = k + 1; i > 0; --i)
	{
		while (k >= t && phCross(hull[k - 1] - hull[k - 2], points[i - 1] - hull[k - 2]) <= 0.0f)
		{
			--k;
		}
		hull[k++] = points[i - 1];
	}
	// The last point pushed repeats the first, so it is dropped.
	hull.resize(k - 1);
	return hull;
}

// A random convex polygon of 3 to 8 vertices within a radius of the origin, with a clear area.
inline phPolygonShape phRandomConvexPolygon(std::mt19937& rng, float32 radius)
{
	std::uniform_real_distribution<float32> coord(-radius, radius);
	std::uniform_int_distribution<int> count(3, 8);
	for (;;)
	{
		std::vector<phVec2> points;
		int n = count(rng);
		for (int i = 0; i < n; ++i)
		{
			points.push_back(phVec2(coord(rng), coord(rng)));
		}
		std::vector<phVec2> hull = phConvexHull(points);
		if (hull.size() < 3)
		{
			continue;
		}
		// Shoelace sum: twice the signed area, positive for the counter-clockwise hull.
		float32 doubleArea = 0.0f;
		for (size_t i = 0; i < hull.size(); ++i)
		{
			doubleArea += phCross(hull[i], hull[(i + 1) % hull.size()]);
		}
		// Rejects slivers: with radius 1, a hull whose area is below 0.025 is drawn again.
		if (doubleArea < 0.05f * radius * radius)
		{
			continue;
		}
		phPolygonShape polygon;
		if (polygon.Set(hull.data(), static_cast<int32>(hull.size())))
		{
			return polygon;
		}
	}
}
