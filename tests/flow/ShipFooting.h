#pragma once
// Whether the player's ship keeps its feet in a battle, watched pass by pass from the battle's
// start: whether it tips over (its core past 90 degrees), counted two ways: before the first hit on
// it (a piece losing hit points, taking ice or going), and over the battle's first seconds whatever
// hit it, with what it had lost by then and what it stood on just before; and whether it stands on
// a bank (touches the level's ground beyond the flat floor it began on) in those first seconds.
#include "builder/BuilderPlacement.h"
#include "core/CoPlacement.h"
#include "core/ComponentOf.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "physical/CoBody.h"
#include "physical/WoPhysical.h"
#include "phPhysics.h"
#include "ship/CoHealth.h"
#include "ship/CoPiece.h"
#include "ship/CoShip.h"
#include "ship/CoTeamOwned.h"

#include "support/ShippedGameTest.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

class ShipFooting {
public:
    // The first seconds of a battle, in which a ship that backs off to its distance must keep to
    // its wheels and to the floor.
    static constexpr float kSeconds = 10;
    // What a tip is told by: what touched the ship in this last stretch before it.
    static constexpr float kUnderSeconds = 1;
    static constexpr const char* kFloor = "the floor";
    static constexpr const char* kBank = "a bank";

    // A tip over in the first seconds: when and where, what the ship had lost before it, and what
    // touched it in the second before: what it stood on, and the other side's shots.
    struct Tip {
        float at = NAN;
        float x = NAN;
        // The first hit on the ship before the tip; NaN when nothing had hit it.
        float hitAt = NAN;
        int wheels = 0;
        int wheelsLost = 0;
        // The share of the ship's hit points at the start that it had lost (a piece gone or cut
        // off counts whole).
        float hpLost = 0;
        // Each "<piece kind> on <what>": what stood under the ship (the floor, a bank, the other
        // ship, a loose piece, or a level object by name).
        std::vector<std::string> under;
        // What held the ship as it went over, in one phrase: a bank, the other ship, a loose piece
        // or a level object, else one of its pieces other than a wheel on the floor, its wheels
        // alone, or nothing.
        std::string cause;
        // The other side's shots that struck it (their templates' names).
        std::vector<std::string> struck;
    };

    // What a battle showed of the ship's footing.
    struct Seen {
        // The first hit on the ship, seconds into the battle; NaN before it.
        float firstHitAt = NAN;
        // The ship went past 90 degrees before the first hit on it, at any time of the battle.
        bool tippedBeforeHit = false;
        float tippedBeforeHitAt = NAN;
        float tippedBeforeHitX = NAN;
        // The ship went past 90 degrees in the first seconds, hit or not.
        bool tipped = false;
        Tip tip;
        // The ship touched the ground beyond the floor in the first seconds, when and where.
        bool onBank = false;
        float onBankAt = NAN;
        float onBankX = NAN;
        // The kinds of the ship's pieces other than wheels that touched the ground at the first look.
        std::vector<std::string> restingFromStart;
    };
    Seen seen;

    // The kind of a piece: the last name of the template its own template derives from.
    static std::string kindOf(GameObject* piece)
    {
        GoTempl* t = piece->m_templ.get();
        if (!t || t->m_templs.empty())
            return t ? t->m_name : "?";
        const std::string& parent = t->m_templs.front();
        return parent.substr(parent.find_last_of('/') + 1);
    }

    // The flat floor of the level's ground about x: the stretch where a ray down meets the ground
    // body at the height it meets it at x. Beyond it the ground rises in a bank.
    struct Floor {
        float x0 = NAN;
        float x1 = NAN;
    };
    static Floor floorAround(float x)
    {
        const float y = groundTopAt(x);
        const auto flat = [&](float at) { return std::fabs(groundTopAt(at) - y) < 0.5f; };
        const auto edge = [&](float step) {
            float in = x, out = x + step;
            for (int i = 0; i < 2000 && flat(out); ++i) {
                in = out;
                out += step;
            }
            for (int i = 0; i < 16; ++i) {
                const float mid = (in + out) / 2;
                (flat(mid) ? in : out) = mid;
            }
            return in;
        };
        Floor f;
        if (!std::isnan(y)) {
            f.x0 = edge(-25);
            f.x1 = edge(25);
        }
        return f;
    }

    // The player's ship of the running battle.
    static GameObject* playerShip()
    {
        for (const StrongPtr<GameObject>& go : g_currentEnv->gosWithComponent("ship"))
            if (alive(go.get()) && CoTeamOwned::teamOf(go.get()) == 0)
                return go.get();
        return nullptr;
    }

    // One pass of a running battle, seconds into it.
    void look(float seconds)
    {
        if (!m_ship && !begin())
            return;
        if (!alive(m_ship.get()))
            return;
        if (std::isnan(seen.firstHitAt) && wasHit())
            seen.firstHitAt = seconds;
        auto* ship = componentOf<CoShip>(m_ship.get());
        GameObject* core = ship ? ship->m_victoryPiece.get() : nullptr;
        const bool over = alive(core) && isOver(core);
        if (over && !seen.tippedBeforeHit && std::isnan(seen.firstHitAt)) {
            seen.tippedBeforeHit = true;
            seen.tippedBeforeHitAt = seconds;
            seen.tippedBeforeHitX = goPosition(core).m[0];
        }
        if (seconds > kSeconds || (seen.tipped && seen.onBank))
            return;
        const float bankX = touches(seconds);
        if (!seen.onBank && !std::isnan(bankX)) {
            seen.onBank = true;
            seen.onBankAt = seconds;
            seen.onBankX = bankX;
        }
        if (over && !seen.tipped) {
            seen.tipped = true;
            seen.tip.at = seconds;
            seen.tip.x = goPosition(core).m[0];
            seen.tip.hitAt = seen.firstHitAt;
            lost(seen.tip);
            said(seen.tip);
        }
    }

    // Whether the object is the ancestor or below it.
    static bool isBelow(GameObject* go, GameObject* ancestor)
    {
        for (GameObject* p = go; p; p = p->m_parent)
            if (p == ancestor)
                return true;
        return false;
    }

private:
    static bool alive(GameObject* go) { return go && !go->isDestroyed(); }
    static bool isOver(GameObject* core)
    {
        const Mat3& m = componentOf<CoPlacement>(core)->parallaxedTransform();
        return std::fabs(std::atan2(-m.m[3], m.m[4])) > 3.14159265f / 2;
    }

    // The ship's pieces and their hit points at the start, and the floor its core began on.
    bool begin()
    {
        m_ship = playerShip();
        if (!m_ship)
            return false;
        std::vector<GameObject*> pieces;
        m_ship->collectWithComponent("piece", pieces);
        for (GameObject* p : pieces) {
            auto* health = componentOf<CoHealth>(p);
            m_pieces.push_back({p, health ? health->m_hp : 0.0f});
        }
        auto* ship = componentOf<CoShip>(m_ship.get());
        GameObject* core = ship ? ship->m_victoryPiece.get() : nullptr;
        m_floor = floorAround(alive(core) ? goPosition(core).m[0] : goPosition(m_ship.get()).m[0]);
        m_first = true;
        return true;
    }

    // True once any piece of the ship has lost hit points, taken ice or gone.
    bool wasHit() const
    {
        for (const auto& [piece, hp] : m_pieces) {
            if (!alive(piece.get()))
                return true;
            auto* health = componentOf<CoHealth>(piece.get());
            auto* p = componentOf<CoPiece>(piece.get());
            if ((health && health->m_hp < hp) || (p && p->m_freezeLevel > 0))
                return true;
        }
        return false;
    }

    // What the ship has lost since the start: wheels, and its share of hit points.
    void lost(Tip& t) const
    {
        float all = 0, gone = 0;
        for (const auto& [piece, hp] : m_pieces) {
            auto* p = componentOf<CoPiece>(piece.get());
            const bool kept = alive(piece.get()) && p && p->isAttached();
            if (CoPiece::isWheel(piece.get())) {
                ++t.wheels;
                t.wheelsLost += !kept;
            }
            auto* health = componentOf<CoHealth>(piece.get());
            all += hp;
            gone += kept && health ? std::max(0.0f, hp - health->m_hp) : hp;
        }
        t.hpLost = all > 0 ? gone / all : 0.0f;
    }

    // What touched the ship in the last stretch before the tip, and what held it.
    void said(Tip& t) const
    {
        for (const auto& [name, last] : m_struck)
            if (last >= t.at - kUnderSeconds)
                t.struck.push_back(name);
        bool bank = false, piece = false;
        std::string other;
        for (const auto& [name, touch] : m_touches) {
            if (touch.last < t.at - kUnderSeconds)
                continue;
            t.under.push_back(name);
            bank = bank || touch.what == kBank;
            piece = piece || (touch.what == kFloor && !touch.wheel);
            if (touch.what != kBank && touch.what != kFloor && other.empty())
                other = touch.what;
        }
        t.cause = t.under.empty() ? "nothing under it"
                  : bank          ? kBank
                  : !other.empty() ? other
                  : piece          ? "a piece on the floor"
                                   : "its wheels on the floor";
    }

    // Notes what touches the ship's attached pieces now, each as "<piece kind> on <what>"; returns
    // where a piece touches the ground beyond the floor, NaN where none does.
    float touches(float seconds)
    {
        GameObject* ground = groundOfLevel();
        float bankX = NAN;
        for (phContact* c = g_currentEnv->woPhysical()->m_world->GetContactList(); c; c = c->GetNext()) {
            if (!c->IsTouching() || c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor())
                continue;
            auto* a = static_cast<GameObject*>(c->GetFixtureA()->GetUserData());
            auto* b = static_cast<GameObject*>(c->GetFixtureB()->GetUserData());
            GameObject* own = ownPiece(a);
            GameObject* other = b;
            if (!own) {
                own = ownPiece(b);
                other = a;
            }
            if (!own || !other || ownPiece(other))
                continue;
            std::string what;
            if (other == ground) {
                what = std::isnan(m_floor.x0) ? "the ground" : kFloor;
                phWorldManifold m;
                c->GetWorldManifold(&m);
                for (int i = 0; i < c->GetManifold()->pointCount && !std::isnan(m_floor.x0); ++i) {
                    const float px = m.points[i].x / worldScale;
                    if (px < m_floor.x0 - 1 || px > m_floor.x1 + 1) {
                        what = kBank;
                        if (std::isnan(bankX))
                            bankX = px;
                    }
                }
            } else if (isShot(other)) {
                m_struck[other->templName()] = seconds;
                continue;
            } else {
                what = otherName(other);
            }
            const std::string kind = kindOf(own);
            const bool wheel = CoPiece::isWheel(own);
            m_touches[kind + " on " + what] = {what, wheel, seconds};
            if (m_first && other == ground && !wheel &&
                std::find(seen.restingFromStart.begin(), seen.restingFromStart.end(), kind) == seen.restingFromStart.end())
                seen.restingFromStart.push_back(kind);
        }
        m_first = false;
        return bankX;
    }

    // The attached piece of the watched ship that the object belongs to, if any.
    GameObject* ownPiece(GameObject* go) const
    {
        GameObject* pieceGo = go ? go->findAncestorWithComponent("piece") : nullptr;
        auto* piece = componentOf<CoPiece>(pieceGo);
        return piece && piece->isAttached() && isBelow(pieceGo, m_ship.get()) ? pieceGo : nullptr;
    }

    // A shot of the other side: no piece, but a team, and not the ship's.
    bool isShot(GameObject* go) const
    {
        const int team = CoTeamOwned::teamOf(go);
        return !go->findAncestorWithComponent("piece") && team >= 0 && team != CoTeamOwned::teamOf(m_ship.get());
    }

    // Another ship, a loose piece, or a level object by its template's name.
    static std::string otherName(GameObject* go)
    {
        GameObject* pieceGo = go->findAncestorWithComponent("piece");
        auto* piece = componentOf<CoPiece>(pieceGo);
        if (piece && !piece->isAttached())
            return "a loose piece";
        if (pieceGo && pieceGo->findAncestorWithComponent("ship"))
            return "the other ship";
        return go->templName();
    }

    StrongPtr<GameObject> m_ship;
    std::vector<std::pair<StrongPtr<GameObject>, float>> m_pieces;
    Floor m_floor;
    bool m_first = false;
    // Each touch by its words, with what the piece touched, whether it is a wheel, and the last
    // time it was seen.
    struct Touch {
        std::string what;
        bool wheel = false;
        float last = 0;
    };
    std::map<std::string, Touch> m_touches;
    // The shots that struck the ship by name, and the last time one did.
    std::map<std::string, float> m_struck;
};
