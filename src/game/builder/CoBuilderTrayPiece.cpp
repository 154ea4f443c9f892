/*
 * Registers the tray piece's two properties and picks the template it offers. Outside enemy-edit
 * mode that is the configured template, even when null. In enemy-edit mode it is the template
 * whose full name has its first "pieces" replaced by "enemyPieces". When the name lacks "pieces"
 * or that template is missing, it reports an error and returns null.
 */
#include "builder/CoBuilderTrayPiece.h"

#include "base/ErrorReport.h"
#include "base/Format.h"
#include "core/Env.h"
#include "core/GoTempl.h"
#include "flow/CoDirector.h"

HV_DEFINE_COMPONENT(CoBuilderTrayPiece)
{
    addProperty("pieceTempl", &CoBuilderTrayPiece::setPieceTempl);
    addProperty("unlockName", &CoBuilderTrayPiece::m_unlockName);
}

void CoBuilderTrayPiece::setPieceTempl(GoTempl* templ)
{
    m_pieceTempl = templ;
}

GoTempl* CoBuilderTrayPiece::getPieceTempl()
{
    Env* e = env();
    if (!CoDirector::isEnemyEditMode(e))
        return m_pieceTempl.get();
    if (!m_pieceTempl || !e)
        return nullptr;
    std::string name = m_pieceTempl->fullName();
    static const std::string kPieces = "pieces";
    size_t at = name.find(kPieces);
    if (at == std::string::npos) {
        reportError(formatString("Tray piece template %s has no enemy variant: its path names no \"pieces\"", name));
        return nullptr;
    }
    // For example "/x/pieces/hull" becomes "/x/enemyPieces/hull"; a later "pieces" in the name
    // stays as it is.
    std::string enemyName = name.substr(0, at) + "enemyPieces" + name.substr(at + kPieces.size());
    GoTempl* enemy = e->findTempl(enemyName);
    if (!enemy)
        reportError(formatString("Enemy piece template %s not found", enemyName));
    return enemy;
}
