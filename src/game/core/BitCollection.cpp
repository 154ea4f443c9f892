#include "core/BitCollection.h"

#include "core/PropertyValues.h"
#include "base/ErrorReport.h"
#include "base/Format.h"

#include <tinyxml.h>

#include <strings.h>

template <class Tag, class Word>
int BitCollection<Tag, Word>::bitIndex(const std::string& name)
{
    auto& indices = bitIndexMap();
    auto it = indices.find(name);
    if (it != indices.end())
        return it->second;
    int index = int(bitStringMap().size());
    indices.emplace(name, index);
    bitStringMap().push_back(name);
    // Folding it onto a used bit would make unrelated objects collide.
    if (index >= kBits)
        reportError(formatString("Too many collision bit names: %s gets no bit (at most %d names)", name, kBits));
    return index;
}

template <class Tag, class Word>
std::string BitCollection<Tag, Word>::bitName(int index)
{
    const auto& names = bitStringMap();
    ZIB_ASSERT(index >= 0 && size_t(index) < names.size());
    if (index < 0 || size_t(index) >= names.size())
        return std::string();
    return names[size_t(index)];
}

template <class Tag, class Word>
void BitCollection<Tag, Word>::readXml(BitCollection& value, const TiXmlElement* element)
{
    value = BitCollection();
    if (!element)
        return;
    const char* merge = element->Attribute("merge");
    value.m_merge = merge && strcasecmp(merge, "true") == 0;
    // An entry without a name names no bit.
    for (const TiXmlElement* e = element->FirstChildElement("entry"); e; e = e->NextSiblingElement("entry")) {
        std::string name = elementText(e);
        if (!name.empty())
            value.m_add |= bitMask(name);
    }
    for (const TiXmlElement* e = element->FirstChildElement("remove"); e; e = e->NextSiblingElement("remove")) {
        std::string name = elementText(e);
        if (!name.empty())
            value.m_remove |= bitMask(name);
    }
}

template <class Tag, class Word>
void BitCollection<Tag, Word>::writeXml(const BitCollection& value, TiXmlElement* element)
{
    auto writeBits = [element](Word word, const char* childName) {
        // Every bit is written "*": it reads back as every bit, whatever names exist then, while
        // a list of names could run past the limit or leave bits out in another run.
        int named = int(bitStringMap().size());
        if (word == Word(~Word(0))) {
            appendTextElement(element, childName, "*");
            return;
        }
        for (int i = 0; i < kBits && i < named; ++i)
            if (word & (Word(1) << i))
                appendTextElement(element, childName, bitName(i));
    };
    writeBits(value.m_add, "entry");
    writeBits(value.m_remove, "remove");
}

template class BitCollection<CollectionBitsTag, unsigned>;
