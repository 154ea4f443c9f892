#pragma once
#include "base/RefCounted.h"
#include "core/CoTempl.h"

#include <tinyxml.h>

#include <functional>
#include <memory>
#include <vector>

// A template file's document. Templates keep plain pointers to their elements, so each template
// holds its document too: a document lives while its directory or any template made from it does.
class TemplDoc : public RefCounted, public TiXmlDocument {
public:
    TemplDoc() = default;
    explicit TemplDoc(const std::string& name) : TiXmlDocument(name) {}
    TemplDoc(const TemplDoc&) = delete;
    TemplDoc& operator=(const TemplDoc&) = delete;

    // The document holding the element, when it is a template file's.
    static TemplDoc* of(TiXmlNode* node)
    {
        TiXmlDocument* doc = node ? node->GetDocument() : nullptr;
        return doc ? dynamic_cast<TemplDoc*>(doc) : nullptr;
    }

    // Made in place of a file that exists but could not be read: it lives in memory only and is
    // never saved, so that the file is neither written over nor hidden by a new file beside it,
    // and is read again once it can be.
    bool m_standIn = false;

    // The values of the file that could not be read. A game file reports them as it is read; for
    // a player's own file the code that reads it tells the player.
    std::vector<UnreadValue> m_unreadValues;

    // Keeps the file as the document stands now for as long as `holds` answers true: what a save
    // meanwhile writes (frozen). A document already frozen by a hold that still lasts keeps what
    // that one froze, and lasts while either does.
    void freeze(std::function<bool()> holds);
    // What every save writes while a hold lasts; null once none does (and the copy is let go).
    const TiXmlDocument* frozen();

private:
    std::unique_ptr<TiXmlDocument> m_frozen;
    std::vector<std::function<bool()>> m_frozenWhile;
};
