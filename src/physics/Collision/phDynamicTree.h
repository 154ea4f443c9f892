#pragma once

#include "Collision/phCollision.h"
#include "Common/phGrowableStack.h"

constexpr int32 ph_nullNode = -1;
// Above this height an insertion rebalances the tree in bulk.
constexpr int32 ph_maxTreeHeight = 64;
// Pending nodes a traversal keeps on its own stack before it spills to the heap.
constexpr int32 ph_treeStackSize = 128;

// A node of the tree: a leaf holds a proxy's fat box and user data, an inner node the union of its
// children's boxes.
struct phDynamicTreeNode
{
	bool IsLeaf() const { return child1 == ph_nullNode; }

	phAABB aabb;
	void* userData;

	union
	{
		int32 parent;
		int32 next;
	};

	int32 child1;
	int32 child2;
};

// A bounding-volume tree of fat boxes. A proxy id is the index of its leaf and stays valid until
// the proxy is destroyed, although the node array moves when it grows. The tree balances itself a
// little at a time (Rebalance) and in bulk when an insertion makes it higher than ph_maxTreeHeight.
class phDynamicTree
{
public:
	phDynamicTree();
	~phDynamicTree();

	phDynamicTree(const phDynamicTree&) = delete;
	phDynamicTree& operator=(const phDynamicTree&) = delete;

	// A new leaf for the box enlarged by ph_aabbExtension on every side.
	int32 CreateProxy(const phAABB& aabb, void* userData);

	void DestroyProxy(int32 proxyId);

	// Re-inserts the leaf with a new fat box when the box has left the old one; the new fat box is
	// stretched ph_aabbMultiplier times the displacement ahead of the motion. Returns whether the
	// leaf was re-inserted.
	bool MoveProxy(int32 proxyId, const phAABB& aabb, const phVec2& displacement);

	// Removes and re-inserts one leaf per iteration, picked by walking the bit path m_path.
	void Rebalance(int32 iterations);

	void* GetUserData(int32 proxyId) const
	{
		phAssert(0 <= proxyId && proxyId < m_nodeCapacity);
		return m_nodes[proxyId].userData;
	}

	const phAABB& GetFatAABB(int32 proxyId) const
	{
		phAssert(0 <= proxyId && proxyId < m_nodeCapacity);
		return m_nodes[proxyId].aabb;
	}

	// Height of the tree: 0 when empty, 1 for a single leaf.
	int32 ComputeHeight() const;

	// Calls callback->QueryCallback(proxyId) for every leaf whose fat box overlaps the box; the
	// query ends when it returns false.
	template <typename T>
	void Query(T* callback, const phAABB& aabb) const;

	// Calls callback->RayCastCallback(input, proxyId) for every leaf whose fat box the segment may
	// cross. The result steers the cast: 0 ends it, a positive value clips the segment to that
	// fraction, a negative value leaves it as it was.
	template <typename T>
	void RayCast(T* callback, const phRayCastInput& input) const;

	int32 GetNodeCount() const { return m_nodeCount; }

private:
	int32 AllocateNode();
	void FreeNode(int32 node);

	void InsertLeaf(int32 node);
	void RemoveLeaf(int32 node);

	int32 m_root;

	phDynamicTreeNode* m_nodes;
	int32 m_nodeCount;
	int32 m_nodeCapacity;

	int32 m_freeList;

	// The bit path of the next leaf to rebalance.
	uint32 m_path;
};

template <typename T>
inline void phDynamicTree::Query(T* callback, const phAABB& aabb) const
{
	phGrowableStack<int32, ph_treeStackSize> stack;
	stack.Push(m_root);

	while (stack.GetCount() > 0)
	{
		int32 nodeId = stack.Pop();
		if (nodeId == ph_nullNode)
		{
			continue;
		}

		const phDynamicTreeNode* node = m_nodes + nodeId;

		if (phTestOverlap(node->aabb, aabb))
		{
			if (node->IsLeaf())
			{
				bool proceed = callback->QueryCallback(nodeId);
				if (!proceed)
				{
					return;
				}
			}
			else
			{
				stack.Push(node->child1);
				stack.Push(node->child2);
			}
		}
	}
}

template <typename T>
inline void phDynamicTree::RayCast(T* callback, const phRayCastInput& input) const
{
	phVec2 p1 = input.p1;
	phVec2 p2 = input.p2;
	phVec2 r = p2 - p1;
	r.Normalize();

	// v is perpendicular to the segment.
	phVec2 v = phCross(1.0f, r);
	phVec2 abs_v = phAbs(v);

	float32 maxFraction = input.maxFraction;

	// The box of the segment as clipped so far.
	phAABB segmentAABB;
	{
		phVec2 t = p1 + maxFraction * (p2 - p1);
		segmentAABB.lowerBound = phMin(p1, t);
		segmentAABB.upperBound = phMax(p1, t);
	}

	phGrowableStack<int32, ph_treeStackSize> stack;
	stack.Push(m_root);

	while (stack.GetCount() > 0)
	{
		int32 nodeId = stack.Pop();
		if (nodeId == ph_nullNode)
		{
			continue;
		}

		const phDynamicTreeNode* node = m_nodes + nodeId;

		if (!phTestOverlap(node->aabb, segmentAABB))
		{
			continue;
		}

		// The segment's line misses the box when |dot(v, p1 - c)| > dot(|v|, h).
		phVec2 c = node->aabb.GetCenter();
		phVec2 h = node->aabb.GetExtents();
		float32 separation = phAbs(phDot(v, p1 - c)) - phDot(abs_v, h);
		if (separation > 0.0f)
		{
			continue;
		}

		if (node->IsLeaf())
		{
			phRayCastInput subInput;
			subInput.p1 = input.p1;
			subInput.p2 = input.p2;
			subInput.maxFraction = maxFraction;

			float32 value = callback->RayCastCallback(subInput, nodeId);

			if (value == 0.0f)
			{
				// The client ended the cast.
				return;
			}

			if (value > 0.0f)
			{
				// Shorten the segment to the new fraction.
				maxFraction = value;
				phVec2 t = p1 + maxFraction * (p2 - p1);
				segmentAABB.lowerBound = phMin(p1, t);
				segmentAABB.upperBound = phMax(p1, t);
			}
		}
		else
		{
			stack.Push(node->child1);
			stack.Push(node->child2);
		}
	}
}
