#pragma once
#include "base/RefCounted.h"

#include <vector>

class CoBody;
class CoPiece;
class CoShapeSource;
class GameObject;

// What a ship keeps of one of its pieces: the piece, its shape and the bodies that move it.
class ShipPieceData : public RefCounted {
public:
    // A body and the object that carries it. The record holds the object, so the body is never
    // freed under a walker, even after the object has been killed and pruned from its parent.
    struct BodyRef {
        StrongPtr<GameObject> m_go;
        CoBody* m_body = nullptr;
    };

    // Fills the record from the piece object: the bodies of its live descendants, depth first,
    // then its own.
    explicit ShipPieceData(GameObject* pieceGo);
    ~ShipPieceData() override;

    // Each body whose object is still alive, in the record's order.
    template <class F>
    void forEachLiveBody(F&& f) const;

    StrongPtr<GameObject> m_pieceGo;
    CoPiece* m_piece = nullptr;
    CoShapeSource* m_shapeSource = nullptr;
    std::vector<BodyRef> m_bodies;

private:
    static bool alive(const GameObject* go);
};

template <class F>
void ShipPieceData::forEachLiveBody(F&& f) const
{
    for (const BodyRef& b : m_bodies)
        if (b.m_body && alive(b.m_go.get()))
            f(b.m_body);
}
