/*
 * Keeps the dynamic tree plus two growing buffers: proxy ids waiting for a pair query, and the
 * pairs that QueryCallback collects while UpdatePairs queries the tree with each waiting proxy's
 * fat box. Creating a proxy queues it, and so does a move that the tree reports. Destroying a
 * proxy blanks its queued entries with e_nullProxy before the tree frees the node. Both buffers
 * double when full, copying only the live entries across.
 */
#include "Collision/phBroadPhase.h"

#include <cstring>

phBroadPhase::phBroadPhase()
{
	m_proxyCount = 0;

	m_pairCapacity = 16;
	m_pairCount = 0;
	m_pairBuffer = static_cast<phPair*>(phAlloc(m_pairCapacity * static_cast<int32>(sizeof(phPair))));
	phAssert(m_pairBuffer != nullptr);

	m_moveCapacity = 16;
	m_moveCount = 0;
	m_moveBuffer = static_cast<int32*>(phAlloc(m_moveCapacity * static_cast<int32>(sizeof(int32))));
	phAssert(m_moveBuffer != nullptr);

	// UpdatePairs sets this to the proxy whose fat box is being queried, so QueryCallback can skip
	// it and pair against it.
	m_queryProxyId = e_nullProxy;
}

phBroadPhase::~phBroadPhase()
{
	phFree(m_moveBuffer);
	phFree(m_pairBuffer);
}

int32 phBroadPhase::CreateProxy(const phAABB& aabb, void* userData)
{
	int32 proxyId = m_tree.CreateProxy(aabb, userData);
	++m_proxyCount;
	BufferMove(proxyId);
	return proxyId;
}

void phBroadPhase::DestroyProxy(int32 proxyId)
{
	UnBufferMove(proxyId);
	--m_proxyCount;
	m_tree.DestroyProxy(proxyId);
}

void phBroadPhase::MoveProxy(int32 proxyId, const phAABB& aabb, const phVec2& displacement)
{
	// The tree answers true only when the new box is no longer inside the proxy's fat box; smaller
	// moves add nothing to the move buffer.
	bool buffer = m_tree.MoveProxy(proxyId, aabb, displacement);
	if (buffer)
	{
		BufferMove(proxyId);
	}
}

void phBroadPhase::BufferMove(int32 proxyId)
{
	if (m_moveCount == m_moveCapacity)
	{
		int32* oldBuffer = m_moveBuffer;
		phAssert(m_moveCapacity <= (1 << 28));
		m_moveCapacity *= 2;
		m_moveBuffer = static_cast<int32*>(phAlloc(m_moveCapacity * static_cast<int32>(sizeof(int32))));
		phAssert(m_moveBuffer != nullptr);
		std::memcpy(m_moveBuffer, oldBuffer, static_cast<std::size_t>(m_moveCount) * sizeof(int32));
		phFree(oldBuffer);
	}

	m_moveBuffer[m_moveCount] = proxyId;
	++m_moveCount;
}

void phBroadPhase::UnBufferMove(int32 proxyId)
{
	// A proxy created and then moved before the update is buffered twice; every entry must go,
	// or the update would query the freed node and report its stale user data.
	for (int32 i = 0; i < m_moveCount; ++i)
	{
		if (m_moveBuffer[i] == proxyId)
		{
			m_moveBuffer[i] = e_nullProxy;
		}
	}
}

bool phBroadPhase::QueryCallback(int32 proxyId)
{
	// A proxy does not pair with itself.
	if (proxyId == m_queryProxyId)
	{
		return true;
	}

	if (m_pairCount == m_pairCapacity)
	{
		phPair* oldBuffer = m_pairBuffer;
		phAssert(m_pairCapacity <= (1 << 27));
		m_pairCapacity *= 2;
		m_pairBuffer = static_cast<phPair*>(phAlloc(m_pairCapacity * static_cast<int32>(sizeof(phPair))));
		phAssert(m_pairBuffer != nullptr);
		std::memcpy(m_pairBuffer, oldBuffer, static_cast<std::size_t>(m_pairCount) * sizeof(phPair));
		phFree(oldBuffer);
	}

	// Ordering the ids lets a pair found from both ends sort together: if proxies 3 and 7 both
	// moved, the queries from 3 and from 7 each store (3, 7), and UpdatePairs reports it once.
	m_pairBuffer[m_pairCount].proxyIdA = phMin(proxyId, m_queryProxyId);
	m_pairBuffer[m_pairCount].proxyIdB = phMax(proxyId, m_queryProxyId);
	++m_pairCount;

	// Keep looking for overlaps.
	return true;
}
