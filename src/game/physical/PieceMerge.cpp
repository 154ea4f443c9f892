/*
 * Turns triangulated pieces into larger convex pieces by greedy pairwise merging of index lists.
 * tryMerge finds the chain of corners two pieces share, checks that the two new joints turn enough
 * and that the corner count stays within limit, then splices the unshared corners of both into one
 * loop. mergePieces keeps an index from side keys to pieces, so each piece tries only the pieces
 * beside it; the index only grows, and emptied pieces are skipped.
 */
#include "physical/PieceMerge.h"

#include "physical/ShapePoly.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <unordered_map>

namespace pieceMerge {
namespace {

// Index i of a piece taken modulo its length.
int at(const Piece& p, long i)
{
    // A negative index wraps around: i = -1 with n = 4 gives ((-1 % 4) + 4) % 4 = 3.
    long n = long(p.size());
    return p[size_t(((i % n) + n) % n)];
}

long mod(long i, long n)
{
    return ((i % n) + n) % n;
}

long find(const Piece& p, int vertex)
{
    auto it = std::find(p.begin(), p.end(), vertex);
    return it == p.end() ? -1 : long(it - p.begin());
}

// Turn angle at v coming from u and going to w.
double turnAngle(const Points& pts, int u, int v, int w)
{
    double ax = pts[size_t(v)].x - pts[size_t(u)].x, ay = pts[size_t(v)].y - pts[size_t(u)].y;
    double bx = pts[size_t(w)].x - pts[size_t(v)].x, by = pts[size_t(w)].y - pts[size_t(v)].y;
    // atan2 of the cross and dot products of the incoming and outgoing directions gives the signed
    // turn, which is positive when the cross product is positive.
    return std::atan2(ax * by - ay * bx, ax * bx + ay * by);
}

} // namespace

bool tryMerge(Piece& a, Piece& b, const Points& pts)
{
    long na = long(a.size()), nb = long(b.size());
    // a needs at least one corner and b at least two.
    if (na == 0 || nb <= 1)
        return false;
    long posA = -1, posB = -1;
    // The scan leaves posA at the last corner of a that b also holds.
    for (long i = 0; i < na; ++i) {
        long j = find(b, a[size_t(i)]);
        if (j >= 0) {
            posA = i;
            posB = j;
        }
    }
    if (posA < 0)
        return false;

    long s1A = 0, s1B = 0;
    bool ended = false;
    // Both pieces wind the same way, so a shared side runs opposite ways in them: a is walked
    // backwards and b forwards from the shared corner, and s1 becomes the last pair that still
    // matches.
    for (long k = 0; k < nb; ++k) {
        if (at(a, posA - k) != at(b, posB + k)) {
            s1A = mod(posA - k + 1, na);
            s1B = mod(posB + k - 1, nb);
            ended = true;
            break;
        }
    }
    // Every vertex of the candidate lies on the shared chain.
    if (!ended)
        return false;

    long s2A = s1A, s2B = s1B;
    for (long c = 1; c < nb; ++c) {
        // s2 is the last corner after s1 along b that a also holds, which is the other end of the
        // shared chain.
        long i = find(a, at(b, s1B + c));
        if (i >= 0) {
            s2A = i;
            s2B = mod(s1B + c, nb);
        }
    }
    if (s2A == s1A || s2B == s1B)
        return false;

    double turn1 = turnAngle(pts, at(a, s1A - 1), at(a, s1A), at(b, s1B + 1));
    double turn2 = turnAngle(pts, at(b, s2B - 1), at(a, s2A), at(a, s2A + 1));
    // Written as negations so that a NaN turn is rejected as well.
    if (!(turn1 > ShapePoly::kMinMergeTurn) || !(turn2 > ShapePoly::kMinMergeTurn))
        return false;

    // A zero count wraps to the whole piece.
    long countA = mod(s1A - s2A, na);
    if (countA == 0)
        countA = na;
    long countB = mod(s2B - s1B, nb);
    if (countB == 0)
        countB = nb;
    if (size_t(countA + countB) > ShapePoly::kMaxPieceVertices)
        return false;

    // Example: a = [0,1,2], b = [2,1,3] gives posA = 2, posB = 0, s1A = s1B = 1, s2A = 2, s2B = 0
    // and counts of 2 each, so merged = [1,3] then [2,0], that is [1,3,2,0].
    Piece merged;
    for (long i = 0; i < countB; ++i)
        merged.push_back(at(b, s1B + i));
    for (long i = 0; i < countA; ++i)
        merged.push_back(at(a, s2A + i));
    a = std::move(merged);
    b.clear();
    return true;
}

namespace {
// Pieces that share a side, by the side's two corners (the smaller index in the high half).
using SideIndex = std::unordered_map<uint64_t, std::vector<size_t>>;

uint64_t sideKey(int v, int w)
{
    // sideKey(5, 2) and sideKey(2, 5) both give (2 << 32) | 5, so either winding finds the same
    // side.
    return uint64_t(uint32_t(std::min(v, w))) << 32 | uint32_t(std::max(v, w));
}

void indexSides(SideIndex& sides, const Piece& piece, size_t index)
{
    for (size_t k = 0; k < piece.size(); ++k) {
        std::vector<size_t>& owners = sides[sideKey(piece[k], piece[(k + 1) % piece.size()])];
        // A piece is listed only once per side, even when it indexes that side again after
        // growing.
        if (std::find(owners.begin(), owners.end(), index) == owners.end())
            owners.push_back(index);
    }
}

// The pieces after `after` that share a side with the piece (or once did).
void piecesBeside(const SideIndex& sides, const Piece& piece, size_t after, std::set<size_t>& out)
{
    for (size_t k = 0; k < piece.size(); ++k) {
        auto it = sides.find(sideKey(piece[k], piece[(k + 1) % piece.size()]));
        if (it != sides.end())
            for (size_t owner : it->second)
                if (owner > after)
                    out.insert(owner);
    }
}

} // namespace

void mergePieces(std::vector<Piece>& pieces, const Points& pts)
{
    SideIndex sides;
    for (size_t k = 0; k < pieces.size(); ++k)
        indexSides(sides, pieces[k], k);
    bool merged = true;
    // Passes repeat because a piece grown later in a pass may now border an earlier piece.
    while (merged) {
        merged = false;
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (pieces[i].empty())
                continue;
            std::set<size_t> later;
            piecesBeside(sides, pieces[i], i, later);
            while (!later.empty()) {
                const size_t j = *later.begin();
                later.erase(later.begin());
                if (pieces[j].empty() || !tryMerge(pieces[i], pieces[j], pts))
                    continue;
                merged = true;
                // The grown piece's new sides are added; entries for its old sides stay, so
                // lookups may name pieces that no longer hold that side, and those are simply
                // tried.
                indexSides(sides, pieces[i], i);
                // The grown piece goes on from where it is, as a scan of every later piece would.
                piecesBeside(sides, pieces[i], j, later);
            }
        }
    }
}

} // namespace pieceMerge
