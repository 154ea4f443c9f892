/*
 * Builds the record of one ship piece from its object: the piece and shape components, and every
 * body found under it, each kept with its object.
 */
#include "ship/ShipPieceData.h"

#include "core/GameObject.h"
#include "physical/CoBody.h"
#include "physical/CoShapeSource.h"
#include "ship/CoPiece.h"
#include "core/ComponentOf.h"

ShipPieceData::ShipPieceData(GameObject* pieceGo) : m_pieceGo(pieceGo)
{
    if (!pieceGo)
        return;
    m_piece = componentOf<CoPiece>(pieceGo);
    m_shapeSource = componentOf<CoShapeSource>(pieceGo);
    std::vector<GameObject*> withBody;
    pieceGo->collectWithComponent(CoBody::elementName(), withBody);
    // The piece's own object goes last, so its body, if it has one, follows those of its
    // descendants; a null piece returned above leaves everything empty.
    withBody.push_back(pieceGo);
    for (GameObject* go : withBody)
        if (CoBody* body = componentOf<CoBody>(go))
            m_bodies.push_back({StrongPtr<GameObject>(go), body});
}

ShipPieceData::~ShipPieceData() = default;

bool ShipPieceData::alive(const GameObject* go)
{
    return go && !go->isDestroyed();
}
