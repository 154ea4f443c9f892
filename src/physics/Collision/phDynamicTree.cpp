#include "Collision/phDynamicTree.h"

#include <cstring>

phDynamicTree::phDynamicTree()
{
	m_root = ph_nullNode;

	m_nodeCapacity = 16;
	m_nodeCount = 0;
	m_nodes = static_cast<phDynamicTreeNode*>(phAlloc(m_nodeCapacity * static_cast<int32>(sizeof(phDynamicTreeNode))));
	phAssert(m_nodes != nullptr);
	std::memset(m_nodes, 0, static_cast<std::size_t>(m_nodeCapacity) * sizeof(phDynamicTreeNode));

	// Chain every node into the free list.
	for (int32 i = 0; i < m_nodeCapacity - 1; ++i)
	{
		m_nodes[i].next = i + 1;
	}
	m_nodes[m_nodeCapacity - 1].next = ph_nullNode;
	m_freeList = 0;

	m_path = 0;
}

phDynamicTree::~phDynamicTree()
{
	// Every node lives in the one array.
	phFree(m_nodes);
}

int32 phDynamicTree::AllocateNode()
{
	// Grow the pool when the free list is empty.
	if (m_freeList == ph_nullNode)
	{
		phAssert(m_nodeCount == m_nodeCapacity);
		phAssert(m_nodeCapacity <= (1 << 30) / static_cast<int32>(sizeof(phDynamicTreeNode)));

		phDynamicTreeNode* oldNodes = m_nodes;
		m_nodeCapacity *= 2;
		m_nodes = static_cast<phDynamicTreeNode*>(phAlloc(m_nodeCapacity * static_cast<int32>(sizeof(phDynamicTreeNode))));
		phAssert(m_nodes != nullptr);
		std::memcpy(m_nodes, oldNodes, static_cast<std::size_t>(m_nodeCount) * sizeof(phDynamicTreeNode));
		std::memset(m_nodes + m_nodeCount, 0,
			static_cast<std::size_t>(m_nodeCapacity - m_nodeCount) * sizeof(phDynamicTreeNode));
		phFree(oldNodes);

		// The new nodes, from the old capacity up, form the free list.
		for (int32 i = m_nodeCount; i < m_nodeCapacity - 1; ++i)
		{
			m_nodes[i].next = i + 1;
		}
		m_nodes[m_nodeCapacity - 1].next = ph_nullNode;
		m_freeList = m_nodeCount;
	}

	int32 nodeId = m_freeList;
	m_freeList = m_nodes[nodeId].next;
	m_nodes[nodeId].parent = ph_nullNode;
	m_nodes[nodeId].child1 = ph_nullNode;
	m_nodes[nodeId].child2 = ph_nullNode;
	m_nodes[nodeId].userData = nullptr;
	++m_nodeCount;
	return nodeId;
}

void phDynamicTree::FreeNode(int32 nodeId)
{
	phAssert(0 <= nodeId && nodeId < m_nodeCapacity);
	phAssert(0 < m_nodeCount);
	m_nodes[nodeId].next = m_freeList;
	m_nodes[nodeId].userData = nullptr;
	m_freeList = nodeId;
	--m_nodeCount;
}

int32 phDynamicTree::CreateProxy(const phAABB& aabb, void* userData)
{
	int32 proxyId = AllocateNode();

	// Fatten the box.
	phVec2 r(ph_aabbExtension, ph_aabbExtension);
	m_nodes[proxyId].aabb.lowerBound = aabb.lowerBound - r;
	m_nodes[proxyId].aabb.upperBound = aabb.upperBound + r;
	m_nodes[proxyId].userData = userData;

	InsertLeaf(proxyId);

	// Bulk rebalancing when the insertion made the tree too high.
	int32 iterationCount = m_nodeCount >> 4;
	int32 tryCount = 0;
	int32 height = ComputeHeight();
	while (height > ph_maxTreeHeight && tryCount < 10)
	{
		Rebalance(iterationCount);
		height = ComputeHeight();
		++tryCount;
	}

	return proxyId;
}

void phDynamicTree::DestroyProxy(int32 proxyId)
{
	phAssert(0 <= proxyId && proxyId < m_nodeCapacity);
	phAssert(m_nodes[proxyId].IsLeaf());

	RemoveLeaf(proxyId);
	FreeNode(proxyId);
}

bool phDynamicTree::MoveProxy(int32 proxyId, const phAABB& aabb, const phVec2& displacement)
{
	phAssert(0 <= proxyId && proxyId < m_nodeCapacity);
	phAssert(m_nodes[proxyId].IsLeaf());

	if (m_nodes[proxyId].aabb.Contains(aabb))
	{
		return false;
	}

	RemoveLeaf(proxyId);

	// Extend the box, and stretch it ahead of the motion.
	phAABB b = aabb;
	phVec2 r(ph_aabbExtension, ph_aabbExtension);
	b.lowerBound = b.lowerBound - r;
	b.upperBound = b.upperBound + r;

	phVec2 d = ph_aabbMultiplier * displacement;
	if (d.x < 0.0f)
	{
		b.lowerBound.x += d.x;
	}
	else
	{
		b.upperBound.x += d.x;
	}

	if (d.y < 0.0f)
	{
		b.lowerBound.y += d.y;
	}
	else
	{
		b.upperBound.y += d.y;
	}

	m_nodes[proxyId].aabb = b;

	InsertLeaf(proxyId);
	return true;
}

void phDynamicTree::InsertLeaf(int32 leaf)
{
	if (m_root == ph_nullNode)
	{
		m_root = leaf;
		m_nodes[m_root].parent = ph_nullNode;
		return;
	}

	// Find the best sibling: descend towards the child whose centre is nearer (Manhattan distance).
	phVec2 center = m_nodes[leaf].aabb.GetCenter();
	int32 sibling = m_root;
	while (!m_nodes[sibling].IsLeaf())
	{
		int32 child1 = m_nodes[sibling].child1;
		int32 child2 = m_nodes[sibling].child2;

		phVec2 delta1 = phAbs(m_nodes[child1].aabb.GetCenter() - center);
		phVec2 delta2 = phAbs(m_nodes[child2].aabb.GetCenter() - center);

		float32 norm1 = delta1.x + delta1.y;
		float32 norm2 = delta2.x + delta2.y;

		if (norm1 < norm2)
		{
			sibling = child1;
		}
		else
		{
			sibling = child2;
		}
	}

	// A new parent for the sibling and the leaf. AllocateNode may move the array: index, never
	// hold node pointers across it.
	int32 oldParent = m_nodes[sibling].parent;
	int32 newParent = AllocateNode();
	m_nodes[newParent].parent = oldParent;
	m_nodes[newParent].userData = nullptr;
	m_nodes[newParent].aabb.Combine(m_nodes[leaf].aabb, m_nodes[sibling].aabb);

	if (oldParent != ph_nullNode)
	{
		// The sibling was not the root.
		if (m_nodes[oldParent].child1 == sibling)
		{
			m_nodes[oldParent].child1 = newParent;
		}
		else
		{
			m_nodes[oldParent].child2 = newParent;
		}

		m_nodes[newParent].child1 = sibling;
		m_nodes[newParent].child2 = leaf;
		m_nodes[sibling].parent = newParent;
		m_nodes[leaf].parent = newParent;

		// Refit the ancestors until one already covers the grown child.
		int32 node = newParent;
		int32 ancestor = oldParent;
		do
		{
			if (m_nodes[ancestor].aabb.Contains(m_nodes[node].aabb))
			{
				break;
			}

			m_nodes[ancestor].aabb.Combine(m_nodes[m_nodes[ancestor].child1].aabb, m_nodes[m_nodes[ancestor].child2].aabb);
			node = ancestor;

			ancestor = m_nodes[ancestor].parent;
		}
		while (ancestor != ph_nullNode);
	}
	else
	{
		// The sibling was the root.
		m_nodes[newParent].child1 = sibling;
		m_nodes[newParent].child2 = leaf;
		m_nodes[sibling].parent = newParent;
		m_nodes[leaf].parent = newParent;
		m_root = newParent;
	}
}

void phDynamicTree::RemoveLeaf(int32 leaf)
{
	if (leaf == m_root)
	{
		m_root = ph_nullNode;
		return;
	}

	int32 parent = m_nodes[leaf].parent;
	int32 grandParent = m_nodes[parent].parent;
	int32 sibling;
	if (m_nodes[parent].child1 == leaf)
	{
		sibling = m_nodes[parent].child2;
	}
	else
	{
		sibling = m_nodes[parent].child1;
	}

	if (grandParent != ph_nullNode)
	{
		// The sibling takes the parent's place.
		if (m_nodes[grandParent].child1 == parent)
		{
			m_nodes[grandParent].child1 = sibling;
		}
		else
		{
			m_nodes[grandParent].child2 = sibling;
		}
		m_nodes[sibling].parent = grandParent;
		FreeNode(parent);

		// Shrink the ancestors until one did not change.
		int32 node = grandParent;
		while (node != ph_nullNode)
		{
			phAABB oldAABB = m_nodes[node].aabb;
			m_nodes[node].aabb.Combine(m_nodes[m_nodes[node].child1].aabb, m_nodes[m_nodes[node].child2].aabb);

			if (oldAABB.Contains(m_nodes[node].aabb))
			{
				break;
			}

			node = m_nodes[node].parent;
		}
	}
	else
	{
		m_root = sibling;
		m_nodes[sibling].parent = ph_nullNode;
		FreeNode(parent);
	}
}

void phDynamicTree::Rebalance(int32 iterations)
{
	if (m_root == ph_nullNode)
	{
		return;
	}

	for (int32 i = 0; i < iterations; ++i)
	{
		int32 node = m_root;

		uint32 bit = 0;
		while (!m_nodes[node].IsLeaf())
		{
			if ((m_path >> bit) & 1u)
			{
				node = m_nodes[node].child2;
			}
			else
			{
				node = m_nodes[node].child1;
			}
			bit = (bit + 1) & 31u;
		}
		++m_path;

		RemoveLeaf(node);
		InsertLeaf(node);
	}
}

int32 phDynamicTree::ComputeHeight() const
{
	if (m_root == ph_nullNode)
	{
		return 0;
	}

	// Depth first with an explicit stack, so a badly balanced tree cannot exhaust the call stack.
	struct Entry
	{
		int32 node;
		int32 depth;
	};

	phGrowableStack<Entry, ph_treeStackSize> stack;
	stack.Push(Entry{m_root, 1});
	int32 height = 0;
	while (stack.GetCount() > 0)
	{
		Entry entry = stack.Pop();
		const phDynamicTreeNode& node = m_nodes[entry.node];
		height = phMax(height, entry.depth);
		if (!node.IsLeaf())
		{
			stack.Push(Entry{node.child1, entry.depth + 1});
			stack.Push(Entry{node.child2, entry.depth + 1});
		}
	}
	return height;
}
