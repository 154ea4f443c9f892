#pragma once
#include "core/ComponentDecl.h"

#include <string>

class GoTempl;

// One piece in a builder tray: the picture's object names the ship-piece template a press places
// and the unlock name under which the player's progress allows it.
class CoBuilderTrayPiece : public Component {
    HV_COMPONENT(CoBuilderTrayPiece)
public:
    // The template the tray piece stands for now: the configured one, or in enemy-edit mode the
    // template of the same name in the sibling directory "enemyPieces" (the first "pieces" of the
    // full name replaced). Null when there is none; every caller treats that as "not available".
    GoTempl* getPieceTempl();

    void setPieceTempl(GoTempl* templ);

    StrongPtr<GoTempl> m_pieceTempl;
    std::string m_unlockName;
};
using CoTemplCoBuilderTrayPiece = CoTemplOf<CoBuilderTrayPiece>;
