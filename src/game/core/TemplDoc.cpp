#include "core/TemplDoc.h"

#include <algorithm>

void TemplDoc::freeze(std::function<bool()> holds)
{
    if (!holds)
        return;
    // A hold begun while another lasts keeps the file as the first froze it: it is still the
    // file from before both.
    if (!frozen())
        m_frozen.reset(new TiXmlDocument(static_cast<const TiXmlDocument&>(*this)));
    m_frozenWhile.push_back(std::move(holds));
}

const TiXmlDocument* TemplDoc::frozen()
{
    // Asked afresh each time: a hold whose holder is gone, or that ended, no longer counts.
    std::erase_if(m_frozenWhile, [](const std::function<bool()>& holds) { return !holds(); });
    if (m_frozenWhile.empty())
        m_frozen.reset();
    return m_frozen.get();
}
