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
    anchorBoxTo("bottomRight", 1, 1, -100, -100);
}

void StateMaterialPiece::exit(bool advance)
{
    leave(advance, next());
}

StrongPtr<TutorialState> StateMaterialPiece::next() const
{
    return StrongPtr<TutorialState>(new StateMaterialPieceTip);
}

void StateMaterialPiece::update(float)
{
    CoShipBuilder* b = builder();
    if (b && m_piece && b->m_infoSubject == m_piece)
        exit(true);
}
