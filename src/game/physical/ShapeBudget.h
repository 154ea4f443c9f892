#pragma once

// What one shape read from data may take, over its whole tree (a list's children and theirs): a
// few bytes of data can ask for millions of pieces, so the reader counts as it goes and refuses
// the shape once either bound is passed. Every point read, every entry of a list, every point of
// a spline's curve and every convex piece counts one unit; placing a polygon's holes counts the
// steps of its ring tests. The rest of the work (checking rings, triangulating, merging) grows
// near-linearly with the units.
class ShapeBudget {
public:
    // A level's shapes take a few hundred units; an outline of 20,000 points, cut into 15,000 to
    // 20,000 pieces, takes under 40,000.
    static constexpr long kMaxUnits = 65536;
    // Holes inside their outline take one ring test each; only holes that lie in an outline's
    // bounds but outside it take a ring test for every point.
    static constexpr long kMaxSteps = 1L << 27;

    // Takes n units; false once the budget is spent, and from then on.
    bool take(long n)
    {
        m_units -= n;
        m_spent = m_spent || m_units < 0;
        return !m_spent;
    }
    bool takeSteps(long n)
    {
        m_steps -= n;
        m_spent = m_spent || m_steps < 0;
        return !m_spent;
    }
    long unitsLeft() const { return m_units < 0 ? 0 : m_units; }
    bool spent() const { return m_spent; }

private:
    long m_units = kMaxUnits;
    long m_steps = kMaxSteps;
    bool m_spent = false;
};
