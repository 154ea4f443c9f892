#include "Collision/phDynamicTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
phAABB Box(float32 x0, float32 y0, float32 x1, float32 y1)
{
	phAABB box;
	box.lowerBound.Set(x0, y0);
	box.upperBound.Set(x1, y1);
	return box;
}

void* Tag(std::intptr_t n)
{
	return reinterpret_cast<void*>(n);
}

struct Collector
{
	bool QueryCallback(int32 proxyId)
	{
		ids.push_back(proxyId);
		return static_cast<int32>(ids.size()) < stopAfter;
	}

	std::vector<int32> ids;
	int32 stopAfter = 1 << 30;
};

TEST(phDynamicTree, ProxiesGetFatBoxesAndKeepTheirIdsAsTheTreeGrows)
{
	phDynamicTree tree;
	EXPECT_EQ(tree.ComputeHeight(), 0);
	EXPECT_EQ(tree.GetNodeCount(), 0);

	std::vector<int32> ids;
	for (int i = 0; i < 100; ++i)
	{
		float32 x = static_cast<float32>(i);
		ids.push_back(tree.CreateProxy(Box(x, 0, x + 0.5f, 1), Tag(i + 1)));
	}
	// 100 leaves and 99 inner nodes, in an array that grew from 16.
	EXPECT_EQ(tree.GetNodeCount(), 199);
	for (int i = 0; i < 100; ++i)
	{
		float32 x = static_cast<float32>(i);
		EXPECT_EQ(tree.GetUserData(ids[i]), Tag(i + 1));
		const phAABB& fat = tree.GetFatAABB(ids[i]);
		EXPECT_EQ(fat.lowerBound, phVec2(x - ph_aabbExtension, 0 - ph_aabbExtension));
		EXPECT_EQ(fat.upperBound, phVec2(x + 0.5f + ph_aabbExtension, 1 + ph_aabbExtension));
	}
	EXPECT_LE(tree.ComputeHeight(), ph_maxTreeHeight);

	for (int i = 0; i < 100; i += 2)
	{
		tree.DestroyProxy(ids[i]);
	}
	EXPECT_EQ(tree.GetNodeCount(), 99);
	Collector all;
	tree.Query(&all, Box(-10, -10, 200, 10));
	std::sort(all.ids.begin(), all.ids.end());
	std::vector<int32> odd;
	for (int i = 1; i < 100; i += 2)
	{
		odd.push_back(ids[i]);
	}
	std::sort(odd.begin(), odd.end());
	EXPECT_EQ(all.ids, odd);

	for (int i = 1; i < 100; i += 2)
	{
		tree.DestroyProxy(ids[i]);
	}
	EXPECT_EQ(tree.GetNodeCount(), 0);
	EXPECT_EQ(tree.ComputeHeight(), 0);
}

TEST(phDynamicTree, MoveStretchesTheFatBoxAheadOfTheMotionOnly)
{
	phDynamicTree tree;
	int32 id = tree.CreateProxy(Box(0, 0, 1, 1), nullptr);

	// Inside the fat box: nothing changes.
	EXPECT_FALSE(tree.MoveProxy(id, Box(0.05f, 0.05f, 1.05f, 1.05f), phVec2(0.05f, 0.05f)));
	EXPECT_EQ(tree.GetFatAABB(id).lowerBound, phVec2(-ph_aabbExtension, -ph_aabbExtension));

	struct Case
	{
		phVec2 displacement;
	};
	const Case cases[] = {{{3, 0}}, {{-3, 0}}, {{0, 2}}, {{-1, -4}}, {{2.5f, -0.5f}}};
	phAABB box = Box(0, 0, 1, 1);
	for (const Case& c : cases)
	{
		box.lowerBound += c.displacement;
		box.upperBound += c.displacement;
		ASSERT_TRUE(tree.MoveProxy(id, box, c.displacement));

		phVec2 d = ph_aabbMultiplier * c.displacement;
		phVec2 r(ph_aabbExtension, ph_aabbExtension);
		phVec2 lower = box.lowerBound - r;
		phVec2 upper = box.upperBound + r;
		(d.x < 0 ? lower.x : upper.x) += d.x;
		(d.y < 0 ? lower.y : upper.y) += d.y;
		EXPECT_EQ(tree.GetFatAABB(id).lowerBound, lower);
		EXPECT_EQ(tree.GetFatAABB(id).upperBound, upper);
	}

	// Moving fast to the right: stretched right by twice the step, only the margin on the left.
	phDynamicTree fresh;
	int32 mover = fresh.CreateProxy(Box(0, 0, 1, 1), nullptr);
	ASSERT_TRUE(fresh.MoveProxy(mover, Box(5, 0, 6, 1), phVec2(5, 0)));
	EXPECT_FLOAT_EQ(fresh.GetFatAABB(mover).lowerBound.x, 5 - 0.1f);
	EXPECT_FLOAT_EQ(fresh.GetFatAABB(mover).upperBound.x, 6 + 0.1f + 10);
	EXPECT_FLOAT_EQ(fresh.GetFatAABB(mover).lowerBound.y, -0.1f);
	EXPECT_FLOAT_EQ(fresh.GetFatAABB(mover).upperBound.y, 1.1f);
}

TEST(phDynamicTree, AnEquallyNearLeafGoesUnderTheSecondChild)
{
	// Query pops the second child first, so the report order shows where the third leaf went.
	struct Case
	{
		float32 thirdX;
		std::vector<std::intptr_t> order;
	};
	const Case cases[] = {
		{5.0f, {3, 2, 1}},  // as near to both: under child2, beside leaf 2
		{4.0f, {2, 3, 1}},  // nearer to leaf 1: beside it under child1
	};
	for (const Case& c : cases)
	{
		phDynamicTree tree;
		tree.CreateProxy(Box(-1, -1, 1, 1), Tag(1));
		tree.CreateProxy(Box(9, -1, 11, 1), Tag(2));
		tree.CreateProxy(Box(c.thirdX - 1, -1, c.thirdX + 1, 1), Tag(3));
		Collector all;
		tree.Query(&all, Box(-100, -100, 100, 100));
		std::vector<std::intptr_t> order;
		for (int32 id : all.ids)
		{
			order.push_back(reinterpret_cast<std::intptr_t>(tree.GetUserData(id)));
		}
		EXPECT_EQ(order, c.order) << c.thirdX;
	}
}

TEST(phDynamicTree, QueryStopsWhenTheCallbackSaysSo)
{
	phDynamicTree tree;
	for (int i = 0; i < 10; ++i)
	{
		tree.CreateProxy(Box(0, 0, 1, 1), nullptr);
	}
	Collector first;
	first.stopAfter = 1;
	tree.Query(&first, Box(0, 0, 1, 1));
	EXPECT_EQ(first.ids.size(), 1u);

	Collector none;
	tree.Query(&none, Box(5, 5, 6, 6));
	EXPECT_TRUE(none.ids.empty());
}

// Boxes of unit size along the x axis at 1, 3, 5 and 7; the callback returns what `mode` says.
struct RayRecorder
{
	enum Mode { e_stop, e_clip, e_ignore };

	float32 RayCastCallback(const phRayCastInput& input, int32 proxyId)
	{
		seenMaxFractions.push_back(input.maxFraction);
		float32 fraction = static_cast<float32>(reinterpret_cast<std::intptr_t>(tree->GetUserData(proxyId))) / 10.0f;
		hits.push_back(fraction);
		switch (mode)
		{
		case e_stop:
			return 0.0f;
		case e_clip:
			return fraction <= input.maxFraction ? fraction : input.maxFraction;
		case e_ignore:
			return -1.0f;
		}
		return -1.0f;
	}

	const phDynamicTree* tree;
	Mode mode;
	std::vector<float32> seenMaxFractions;
	std::vector<float32> hits;
};

TEST(phDynamicTree, RayCastFollowsTheCallbackResult)
{
	phDynamicTree tree;
	for (int x = 1; x <= 7; x += 2)
	{
		// The user data is the entry fraction of a ray from (0, 0.5) to (10, 0.5), in tenths.
		tree.CreateProxy(Box(static_cast<float32>(x), 0, static_cast<float32>(x) + 1, 1), Tag(x));
	}
	phRayCastInput input{{0, 0.5f}, {10, 0.5f}, 1.0f};

	RayRecorder stop{&tree, RayRecorder::e_stop, {}, {}};
	tree.RayCast(&stop, input);
	EXPECT_EQ(stop.hits.size(), 1u);

	RayRecorder ignore{&tree, RayRecorder::e_ignore, {}, {}};
	tree.RayCast(&ignore, input);
	EXPECT_EQ(ignore.hits.size(), 4u);
	for (float32 m : ignore.seenMaxFractions)
	{
		EXPECT_EQ(m, 1.0f);
	}

	// Clipping: each call sees the nearest fraction returned so far, and the nearest box wins.
	RayRecorder clip{&tree, RayRecorder::e_clip, {}, {}};
	tree.RayCast(&clip, input);
	float32 nearest = 1.0f;
	for (size_t i = 0; i < clip.hits.size(); ++i)
	{
		EXPECT_EQ(clip.seenMaxFractions[i], nearest);
		nearest = std::min(nearest, clip.hits[i]);
	}
	EXPECT_FLOAT_EQ(nearest, 0.1f);

	// A ray whose line passes beside every box reports nothing.
	RayRecorder miss{&tree, RayRecorder::e_ignore, {}, {}};
	tree.RayCast(&miss, phRayCastInput{{0, 2}, {10, 2.5f}, 1.0f});
	EXPECT_TRUE(miss.hits.empty());
}

TEST(phDynamicTree, TraversalsReachEveryLeafOfADeepTree)
{
	// Boxes sharing one centre tie at every level and chain down the second children, so the
	// tree ends up far deeper than a traversal's fixed part of the stack; no leaf may be skipped.
	phDynamicTree tree;
	const int count = 200;
	for (int i = 0; i < count; ++i)
	{
		float32 h = 0.5f + 0.01f * static_cast<float32>(i);
		tree.CreateProxy(Box(-h, -h, h, h), Tag(i + 1));
	}
	ASSERT_GT(tree.ComputeHeight(), ph_treeStackSize);

	Collector all;
	tree.Query(&all, Box(-0.1f, -0.1f, 0.1f, 0.1f));
	std::sort(all.ids.begin(), all.ids.end());
	EXPECT_EQ(all.ids.size(), static_cast<size_t>(count));
	EXPECT_EQ(std::unique(all.ids.begin(), all.ids.end()), all.ids.end());

	RayRecorder ray{&tree, RayRecorder::e_ignore, {}, {}};
	tree.RayCast(&ray, phRayCastInput{{-10, 0}, {10, 0}, 1.0f});
	EXPECT_EQ(ray.hits.size(), static_cast<size_t>(count));
}

TEST(phGrowableStack, KeepsEveryEntryPastItsFixedPart)
{
	phGrowableStack<int32, 4> stack;
	for (int32 i = 0; i < 1000; ++i)
	{
		stack.Push(i);
	}
	EXPECT_EQ(stack.GetCount(), 1000);
	EXPECT_GE(stack.GetCapacity(), 1000);
	for (int32 i = 999; i >= 0; --i)
	{
		ASSERT_EQ(stack.Pop(), i);
	}
	EXPECT_EQ(stack.GetCount(), 0);
}
}
