#include "builder/StateMaterialPiece.h"

#include "builder/CoShipBuilder.h"
#include "builder/StateMaterialPieceTip.h"
#include "core/Env.h"

void StateMaterialPiece::enter()
{
    Env* e = env();
    GameObject* enemy = e ? live(e->findGo("/activeLevel/enemyShip000")) : nullptr;
    m_piece = enemy ? live(enemy->findDescendant("piece352")) : nullptr;
    if (!m_piece)
        reportError("Cannont find material tutorial target");
    showBox("/templs/tutorial/materialPiece", m_piece.get());
    // Between the guns over it, the piece is open to the sky only from straight above: the box
    // hangs above it, wherever the view shows it, clear of the top of the ship when zoomed in.
    hangFrom(m_piece.get(), 0, 1, Vec2(0, -kAbove));
}

StrongPtr<TutorialState> StateMaterialPiece::next() const
{
    return StrongPtr<TutorialState>(new StateMaterialPieceTip);
}

void StateMaterialPiece::update(float)
{
    CoShipBuilder* b = builder();
    if (b && m_piece && b->m_infoSubject == m_piece) {
        exit(true);
        return;
    }
    hangFrom(m_piece.get(), 0, 1, Vec2(0, -kAbove));
}
