#pragma once

#include "Collision/phCollision.h"
#include "Collision/phDynamicTree.h"

#include <algorithm>

// A pair of proxies whose fat boxes overlap, stored with proxyIdA < proxyIdB.
struct phPair
{
	int32 proxyIdA;
	int32 proxyIdB;
};

// One proxy per fixture in a dynamic tree of fat boxes. It remembers which proxies moved since the
// last pair update and reports the pairs that they form to the contact manager.
class phBroadPhase
{
public:
	enum
	{
		e_nullProxy = -1,
	};

	phBroadPhase();
	~phBroadPhase();

	phBroadPhase(const phBroadPhase&) = delete;
	phBroadPhase& operator=(const phBroadPhase&) = delete;

	// A proxy for the box; it pairs at the next update.
	int32 CreateProxy(const phAABB& aabb, void* userData);

	void DestroyProxy(int32 proxyId);

	// Moves the proxy; it pairs again at the next update only when its box left its fat box.
	void MoveProxy(int32 proxyId, const phAABB& aabb, const phVec2& displacement);

	// Whether the fat boxes of two proxies overlap (touching counts).
	bool TestOverlap(int32 proxyIdA, int32 proxyIdB) const
	{
		const phAABB& aabbA = m_tree.GetFatAABB(proxyIdA);
		const phAABB& aabbB = m_tree.GetFatAABB(proxyIdB);
		return phTestOverlap(aabbA, aabbB);
	}

	// Has the proxy pair again at the next update, as if it had left its fat box: what the contact
	// filter answers for it changed.
	void TouchProxy(int32 proxyId) { BufferMove(proxyId); }

	void* GetUserData(int32 proxyId) const { return m_tree.GetUserData(proxyId); }

	const phAABB& GetFatAABB(int32 proxyId) const { return m_tree.GetFatAABB(proxyId); }

	int32 GetProxyCount() const { return m_proxyCount; }

	// Finds the pairs of the proxies that moved and calls callback->AddPair(userDataA, userDataB)
	// once for each, the user data of the smaller proxy id first; then rebalances the tree a little.
	template <typename T>
	void UpdatePairs(T* callback);

	// See phDynamicTree::Query.
	template <typename T>
	void Query(T* callback, const phAABB& aabb) const
	{
		m_tree.Query(callback, aabb);
	}

	// See phDynamicTree::RayCast.
	template <typename T>
	void RayCast(T* callback, const phRayCastInput& input) const
	{
		m_tree.RayCast(callback, input);
	}

	int32 ComputeHeight() const { return m_tree.ComputeHeight(); }

private:
	friend class phDynamicTree;

	void BufferMove(int32 proxyId);
	void UnBufferMove(int32 proxyId);

	// The tree's query callback during UpdatePairs.
	bool QueryCallback(int32 proxyId);

	phDynamicTree m_tree;

	int32 m_proxyCount;

	int32* m_moveBuffer;
	int32 m_moveCapacity;
	int32 m_moveCount;

	phPair* m_pairBuffer;
	int32 m_pairCapacity;
	int32 m_pairCount;

	int32 m_queryProxyId;
};

inline bool phPairLessThan(const phPair& pair1, const phPair& pair2)
{
	if (pair1.proxyIdA < pair2.proxyIdA)
	{
		return true;
	}

	if (pair1.proxyIdA == pair2.proxyIdA)
	{
		return pair1.proxyIdB < pair2.proxyIdB;
	}

	return false;
}

template <typename T>
void phBroadPhase::UpdatePairs(T* callback)
{
	m_pairCount = 0;

	// Query the tree with the fat box of every moved proxy.
	for (int32 i = 0; i < m_moveCount; ++i)
	{
		m_queryProxyId = m_moveBuffer[i];
		if (m_queryProxyId == e_nullProxy)
		{
			continue;
		}

		// A pair of two moved proxies is found twice; the duplicates are dropped below.
		phAABB fatAABB = m_tree.GetFatAABB(m_queryProxyId);
		m_tree.Query(this, fatAABB);
	}

	m_moveCount = 0;

	// Through a lambda, so that the comparison is inlined rather than called through a pointer.
	std::sort(m_pairBuffer, m_pairBuffer + m_pairCount,
		[](const phPair& pair1, const phPair& pair2) { return phPairLessThan(pair1, pair2); });

	// Report each pair once.
	int32 i = 0;
	while (i < m_pairCount)
	{
		phPair primaryPair = m_pairBuffer[i];
		void* userDataA = m_tree.GetUserData(primaryPair.proxyIdA);
		void* userDataB = m_tree.GetUserData(primaryPair.proxyIdB);

		callback->AddPair(userDataA, userDataB);
		++i;

		while (i < m_pairCount)
		{
			const phPair& pair = m_pairBuffer[i];
			if (pair.proxyIdA != primaryPair.proxyIdA || pair.proxyIdB != primaryPair.proxyIdB)
			{
				break;
			}
			++i;
		}
	}

	m_tree.Rebalance(4);
}
