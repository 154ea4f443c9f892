#pragma once

#include "Common/phSettings.h"

#include <cstring>
#include <type_traits>

// A stack that lives on the caller's stack for the first N entries and moves to the heap when it
// needs more, so a traversal never drops pending work however deep the tree gets.
template <typename T, int32 N>
class phGrowableStack
{
	static_assert(std::is_trivially_copyable_v<T>);
	static_assert(N > 0);

public:
	phGrowableStack() : m_stack(m_array), m_count(0), m_capacity(N) {}

	~phGrowableStack()
	{
		if (m_stack != m_array)
		{
			phFree(m_stack);
		}
	}

	phGrowableStack(const phGrowableStack&) = delete;
	phGrowableStack& operator=(const phGrowableStack&) = delete;

	void Push(const T& element)
	{
		if (m_count == m_capacity)
		{
			T* old = m_stack;
			phAssert(m_capacity <= (1 << 29) / static_cast<int32>(sizeof(T)));
			m_capacity *= 2;
			m_stack = static_cast<T*>(phAlloc(m_capacity * static_cast<int32>(sizeof(T))));
			phAssert(m_stack != nullptr);
			std::memcpy(m_stack, old, static_cast<std::size_t>(m_count) * sizeof(T));
			if (old != m_array)
			{
				phFree(old);
			}
		}

		m_stack[m_count] = element;
		++m_count;
	}

	T Pop()
	{
		phAssert(m_count > 0);
		--m_count;
		return m_stack[m_count];
	}

	int32 GetCount() const { return m_count; }

	// How many entries it can hold before growing again (N until it has grown).
	int32 GetCapacity() const { return m_capacity; }

private:
	T* m_stack;
	T m_array[N];
	int32 m_count;
	int32 m_capacity;
};
