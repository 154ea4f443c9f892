/*
 * Checks the broad phase against an independent brute-force model. The model keeps each proxy's
 * real box and its expected fat box, and a set of proxies that should be buffered as moved. After
 * random creation, movement and destruction it compares the fat boxes, the reported pairs, box
 * queries and nearest ray hits. Owners live in a deque because the broad phase stores pointers to
 * them as user data. A pair check clears the moved set, just as an update clears the broad phase's
 * move buffer, so checks must come in the order the test calls them.
 */
#include "Collision/phBroadPhase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <utility>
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

// A proxy's owner as the broad phase sees it: the user data points here.
struct Owner
{
	int32 proxyId = -1;
	phAABB box;
};

struct PairRecorder
{
	// Each pair must come smaller id first; the test's sets of pairs rely on that order.
	void AddPair(void* userDataA, void* userDataB)
	{
		const Owner* a = static_cast<const Owner*>(userDataA);
		const Owner* b = static_cast<const Owner*>(userDataB);
		EXPECT_LT(a->proxyId, b->proxyId);
		pairs.push_back({a->proxyId, b->proxyId});
	}

	std::vector<std::pair<int32, int32>> pairs;
};

struct QueryRecorder
{
	bool QueryCallback(int32 proxyId)
	{
		ids.push_back(proxyId);
		// Returning true keeps the query going, so every overlapping proxy is recorded.
		return true;
	}

	std::vector<int32> ids;
};

// The segment's entry fraction into a box (slab method), or -1 when it misses within maxFraction.
float32 SegmentHitsBox(const phVec2& p1, const phVec2& p2, float32 maxFraction, const phAABB& box)
{
	phVec2 d = p2 - p1;
	// tmin starts at 0, so a segment that starts inside the box hits at fraction 0. For example,
	// p1 (0, 0), p2 (10, 0) and a box with x 2..4 and y -1..1 give t 0.2..0.4 on x; y is parallel
	// and inside, so the result is 0.2.
	float32 tmin = 0.0f;
	float32 tmax = maxFraction;
	for (int axis = 0; axis < 2; ++axis)
	{
		float32 p = p1(axis), dir = d(axis);
		float32 lo = box.lowerBound(axis), hi = box.upperBound(axis);
		// A segment parallel to this axis can only hit if it already lies between the box's bounds
		// on it.
		if (std::fabs(dir) < ph_epsilon)
		{
			if (p < lo || hi < p)
			{
				return -1.0f;
			}
			continue;
		}
		float32 inv = 1.0f / dir;
		float32 t1 = (lo - p) * inv;
		float32 t2 = (hi - p) * inv;
		// With a negative direction the far bound is reached first; the swap keeps t1 as the
		// entry.
		if (t1 > t2)
		{
			std::swap(t1, t2);
		}
		tmin = std::max(tmin, t1);
		tmax = std::min(tmax, t2);
		if (tmin > tmax)
		{
			return -1.0f;
		}
	}
	return tmin;
}

// The nearest hit on the proxies' own boxes, clipping the ray at every hit as a world ray cast does.
struct NearestRay
{
	float32 RayCastCallback(const phRayCastInput& input, int32 proxyId)
	{
		const Owner* owner = static_cast<const Owner*>(broadPhase->GetUserData(proxyId));
		float32 t = SegmentHitsBox(input.p1, input.p2, input.maxFraction, owner->box);
		if (t < 0.0f)
		{
			// On a miss it returns the current fraction, so the ray is not clipped.
			return input.maxFraction;
		}
		if (t < nearest)
		{
			nearest = t;
		}
		// Returning the hit fraction clips the ray there, so later callbacks only see nearer
		// boxes.
		return t;
	}

	const phBroadPhase* broadPhase;
	// 2 lies above every fraction in 0..1, so it stays 2 when nothing is hit.
	float32 nearest = 2.0f;
};

// The fat box the broad phase should hold, modelled independently.
phAABB Fatten(const phAABB& box, const phVec2& displacement)
{
	phVec2 r(ph_aabbExtension, ph_aabbExtension);
	phAABB fat;
	fat.lowerBound = box.lowerBound - r;
	fat.upperBound = box.upperBound + r;
	// The scaled displacement widens only the side the proxy moves toward. For (3, -1) the upper x
	// grows by 3 times the multiplier and the lower y drops by one multiplier.
	phVec2 d = ph_aabbMultiplier * displacement;
	(d.x < 0.0f ? fat.lowerBound.x : fat.upperBound.x) += d.x;
	(d.y < 0.0f ? fat.lowerBound.y : fat.upperBound.y) += d.y;
	return fat;
}

class BroadPhaseOracle
{
public:
	explicit BroadPhaseOracle(unsigned seed) : m_rng(seed) {}

	void Create()
	{
		std::uniform_real_distribution<float32> position(0.0f, 100.0f);
		std::uniform_real_distribution<float32> halfSize(0.1f, 2.0f);
		float32 x = position(m_rng), y = position(m_rng);
		float32 hx = halfSize(m_rng), hy = halfSize(m_rng);

		m_owners.emplace_back();
		Owner* owner = &m_owners.back();
		owner->box = Box(x - hx, y - hy, x + hx, y + hy);
		owner->proxyId = m_broadPhase.CreateProxy(owner->box, owner);
		// The live map holds only current ids, so a new proxy must not reuse one that is still in
		// use.
		ASSERT_EQ(m_live.count(owner->proxyId), 0u);
		m_live[owner->proxyId] = Model{owner, Fatten(owner->box, phVec2(0, 0))};
		// Every new proxy is buffered as moved, so it takes part in the next pair update.
		m_moved.insert(owner->proxyId);
	}

	void Destroy(int32 proxyId)
	{
		m_broadPhase.DestroyProxy(proxyId);
		m_live.erase(proxyId);
		// A destroyed proxy must drop out of the expected pairs even though it was buffered as
		// moved.
		m_moved.erase(proxyId);
	}

	void Move(int32 proxyId)
	{
		std::uniform_real_distribution<float32> step(-1.0f, 1.0f);
		std::uniform_real_distribution<float32> jump(-30.0f, 30.0f);
		std::bernoulli_distribution teleport(0.05);
		bool far = teleport(m_rng);
		// About 5% of moves jump up to 30 on each axis; the rest step at most 0.2.
		phVec2 displacement = far ? phVec2(jump(m_rng), jump(m_rng)) : phVec2(0.2f * step(m_rng), 0.2f * step(m_rng));
		// One move in five is replaced by a step of up to 3, even if it was a jump.
		if (std::bernoulli_distribution(0.2)(m_rng))
		{
			displacement = phVec2(3.0f * step(m_rng), 3.0f * step(m_rng));
		}
		MoveBy(proxyId, displacement);
	}

	void MoveBy(int32 proxyId, const phVec2& displacement)
	{
		Model& model = m_live.at(proxyId);
		model.owner->box.lowerBound += displacement;
		model.owner->box.upperBound += displacement;
		m_broadPhase.MoveProxy(proxyId, model.owner->box, displacement);
		// As in the broad phase, a move that stays inside the fat box changes nothing. Only
		// leaving it re-fattens the box around the new one and buffers the proxy again.
		if (!model.fat.Contains(model.owner->box))
		{
			model.fat = Fatten(model.owner->box, displacement);
			m_moved.insert(proxyId);
		}
	}

	void Churn()
	{
		std::bernoulli_distribution move(0.3);
		std::bernoulli_distribution destroy(0.05);
		// The ids are copied first because Destroy erases from m_live while they are walked.
		std::vector<int32> ids;
		for (const auto& entry : m_live)
		{
			ids.push_back(entry.first);
		}
		for (int32 id : ids)
		{
			if (destroy(m_rng))
			{
				Destroy(id);
			}
			else if (move(m_rng))
			{
				Move(id);
			}
		}
		for (int i = 0; i < 40; ++i)
		{
			Create();
		}
		// A proxy that moves and is destroyed again before the update must leave no trace.
		Create();
		int32 doomed = m_owners.back().proxyId;
		MoveBy(doomed, phVec2(5.0f, 0.0f));
		MoveBy(doomed, phVec2(0.0f, 5.0f));
		Destroy(doomed);
	}

	void CheckFatBoxes() const
	{
		for (const auto& [id, model] : m_live)
		{
			const phAABB& fat = m_broadPhase.GetFatAABB(id);
			// These are exact comparisons, so the model's float arithmetic must match the broad
			// phase's bit for bit.
			ASSERT_EQ(fat.lowerBound, model.fat.lowerBound) << id;
			ASSERT_EQ(fat.upperBound, model.fat.upperBound) << id;
			ASSERT_EQ(m_broadPhase.GetUserData(id), model.owner);
		}
		EXPECT_EQ(m_broadPhase.GetProxyCount(), static_cast<int32>(m_live.size()));
	}

	void CheckPairs()
	{
		std::set<std::pair<int32, int32>> expected;
		// Only buffered proxies seek new pairs, each against every live proxy. Storing each pair
		// as (min, max) makes a pair of two moved proxies count once.
		for (int32 a : m_moved)
		{
			for (const auto& [b, model] : m_live)
			{
				if (a != b && phTestOverlap(m_live.at(a).fat, model.fat))
				{
					expected.insert({std::min(a, b), std::max(a, b)});
				}
			}
		}
		m_moved.clear();

		PairRecorder recorder;
		m_broadPhase.UpdatePairs(&recorder);
		std::set<std::pair<int32, int32>> reported(recorder.pairs.begin(), recorder.pairs.end());
		// A smaller set than the list means the update reported some pair more than once.
		EXPECT_EQ(reported.size(), recorder.pairs.size()) << "a pair was reported twice";
		EXPECT_EQ(reported, expected);
		++m_pairRounds;
		m_pairsSeen += recorder.pairs.size();
	}

	void CheckQueries()
	{
		std::uniform_real_distribution<float32> position(-10.0f, 110.0f);
		std::uniform_real_distribution<float32> size(0.0f, 15.0f);
		for (int q = 0; q < 25; ++q)
		{
			float32 x = position(m_rng), y = position(m_rng);
			// The boxes may reach outside the 0..100 area and can have zero size on either axis.
			phAABB box = Box(x, y, x + size(m_rng), y + size(m_rng));
			std::vector<int32> expected;
			// The map is walked in id order, so expected is sorted, like the sorted recorder ids.
			for (const auto& [id, model] : m_live)
			{
				if (phTestOverlap(model.fat, box))
				{
					expected.push_back(id);
				}
			}
			QueryRecorder recorder;
			m_broadPhase.Query(&recorder, box);
			std::sort(recorder.ids.begin(), recorder.ids.end());
			EXPECT_EQ(recorder.ids, expected);
		}
	}

	void CheckRays()
	{
		std::uniform_real_distribution<float32> position(-10.0f, 110.0f);
		for (int r = 0; r < 25; ++r)
		{
			phVec2 p1(position(m_rng), position(m_rng));
			phVec2 p2(position(m_rng), position(m_rng));
			float32 expected = 2.0f;
			for (const auto& [id, model] : m_live)
			{
				// Rays are checked against the real boxes, not the fat ones: the callback tests
				// each candidate against its owner's box.
				float32 t = SegmentHitsBox(p1, p2, 1.0f, model.owner->box);
				if (t >= 0.0f)
				{
					expected = std::min(expected, t);
				}
			}
			NearestRay ray{&m_broadPhase};
			m_broadPhase.RayCast(&ray, phRayCastInput{p1, p2, 1.0f});
			EXPECT_EQ(ray.nearest, expected);
			// This counts the rays that hit anything, for the coverage check at the end of the
			// test.
			m_raysHit += expected <= 1.0f ? 1 : 0;
		}
	}

	int32 Height() const { return m_broadPhase.ComputeHeight(); }
	size_t m_pairRounds = 0;
	size_t m_pairsSeen = 0;
	int m_raysHit = 0;
	size_t LiveCount() const { return m_live.size(); }

private:
	struct Model
	{
		Owner* owner;
		phAABB fat;
	};

	std::mt19937 m_rng;
	phBroadPhase m_broadPhase;
	// Owners keep their addresses: the broad phase holds pointers to them.
	std::deque<Owner> m_owners;
	std::map<int32, Model> m_live;
	// The proxies whose next pair update should report their overlaps.
	std::set<int32> m_moved;
};

TEST(phBroadPhase, AgreesWithBruteForceUnderRandomChurn)
{
	for (unsigned seed : {1u, 2u, 3u})
	{
		SCOPED_TRACE(seed);
		BroadPhaseOracle oracle(seed);
		for (int i = 0; i < 1000; ++i)
		{
			oracle.Create();
		}
		oracle.CheckFatBoxes();
		oracle.CheckPairs();
		// The tree's height must stay within the broad phase's limit after the bulk insert and
		// after every round.
		EXPECT_LE(oracle.Height(), ph_maxTreeHeight);

		for (int round = 0; round < 8; ++round)
		{
			oracle.Churn();
			oracle.CheckFatBoxes();
			oracle.CheckPairs();
			oracle.CheckQueries();
			oracle.CheckRays();
			EXPECT_LE(oracle.Height(), ph_maxTreeHeight);
			// Stops at the first failing round so that one mismatch does not repeat through the
			// rest.
			if (testing::Test::HasFailure())
			{
				return;
			}
		}
		// The random scene really exercised the paths it claims to.
		EXPECT_GT(oracle.m_pairsSeen, 1000u);
		EXPECT_GT(oracle.m_raysHit, 50);
		EXPECT_GT(oracle.LiveCount(), 900u);
	}
}

TEST(phBroadPhase, TouchingFatBoxesPair)
{
	for (float32 gap : {0.0f, 1.0f})
	{
		phBroadPhase broadPhase;
		Owner a, b;
		a.box = Box(0, 0, 1, 1);
		a.proxyId = broadPhase.CreateProxy(a.box, &a);
		// The right edge of a's fat box.
		float32 edge = broadPhase.GetFatAABB(a.proxyId).upperBound.x;

		// The lowest left side whose fat box starts exactly at the other's right edge (or one
		// float beyond it).
		float32 x = edge + ph_aabbExtension;
		// The two loops step x one float at a time until x minus the extension first reaches the
		// edge, since rounding can keep it from landing exactly.
		while (x - ph_aabbExtension > edge)
		{
			x = std::nextafter(x, -1.0f);
		}
		while (x - ph_aabbExtension < edge)
		{
			x = std::nextafter(x, 2.0f);
		}
		if (gap > 0.0f)
		{
			// For the gap case, x keeps stepping until x minus the extension lies strictly past
			// the edge.
			while (x - ph_aabbExtension <= edge)
			{
				x = std::nextafter(x, 2.0f);
			}
		}
		b.box = Box(x, 0, x + 1, 1);
		b.proxyId = broadPhase.CreateProxy(b.box, &b);
		// This confirms the broad phase computed the same fat lower bound as the stepping loops.
		ASSERT_EQ(broadPhase.GetFatAABB(b.proxyId).lowerBound.x == edge, gap == 0.0f);

		PairRecorder recorder;
		broadPhase.UpdatePairs(&recorder);
		// Fat boxes that only touch count as overlapping, both in the update and in TestOverlap.
		EXPECT_EQ(recorder.pairs.size(), gap == 0.0f ? 1u : 0u);
		EXPECT_EQ(broadPhase.TestOverlap(a.proxyId, b.proxyId), gap == 0.0f);
	}
}

TEST(phBroadPhase, OnlyProxiesThatLeftTheirFatBoxesPairAgain)
{
	phBroadPhase broadPhase;
	Owner a, b;
	a.box = Box(0, 0, 1, 1);
	b.box = Box(0.5f, 0.5f, 1.5f, 1.5f);
	a.proxyId = broadPhase.CreateProxy(a.box, &a);
	b.proxyId = broadPhase.CreateProxy(b.box, &b);

	// Both moved: found twice, reported once, smaller id first.
	PairRecorder first;
	broadPhase.UpdatePairs(&first);
	ASSERT_EQ(first.pairs.size(), 1u);

	// A move inside the fat box is no move.
	broadPhase.MoveProxy(a.proxyId, Box(0.05f, 0, 1.05f, 1), phVec2(0.05f, 0));
	PairRecorder second;
	broadPhase.UpdatePairs(&second);
	EXPECT_TRUE(second.pairs.empty());

	// Leaving it pairs again with what it overlaps.
	broadPhase.MoveProxy(a.proxyId, Box(0.3f, 0, 1.3f, 1), phVec2(0.25f, 0));
	PairRecorder third;
	broadPhase.UpdatePairs(&third);
	EXPECT_EQ(third.pairs.size(), 1u);
}

TEST(phBroadPhase, ProxiesDestroyedBeforeTheUpdateLeaveNoPairs)
{
	phBroadPhase broadPhase;
	Owner still;
	still.box = Box(0, 0, 10, 10);
	still.proxyId = broadPhase.CreateProxy(still.box, &still);
	PairRecorder settle;
	// This first update clears the buffer entry left by creating still.
	broadPhase.UpdatePairs(&settle);

	// Created and destroyed.
	Owner brief;
	brief.proxyId = broadPhase.CreateProxy(Box(1, 1, 2, 2), &brief);
	broadPhase.DestroyProxy(brief.proxyId);

	// Created, moved out of its fat box (buffered twice), destroyed.
	Owner mover;
	mover.proxyId = broadPhase.CreateProxy(Box(3, 3, 4, 4), &mover);
	broadPhase.MoveProxy(mover.proxyId, Box(6, 6, 7, 7), phVec2(3, 3));
	broadPhase.DestroyProxy(mover.proxyId);

	PairRecorder recorder;
	broadPhase.UpdatePairs(&recorder);
	EXPECT_TRUE(recorder.pairs.empty());
	// Only still remains, and the destroyed proxies must not pair with it.
	EXPECT_EQ(broadPhase.GetProxyCount(), 1);
}
}
