/*
 * Reads and writes a set of named bits as XML, and gives each bit index its registered name.
 * readXml starts from an empty collection: a "merge" attribute equal to "true" in any case sets
 * the merge flag, each named "entry" child adds its bit to m_add, and each named "remove" child
 * adds its bit to m_remove. writeXml writes m_add back as "entry" children and m_remove as
 * "remove" children. The template is built here for one tag and word type.
 */
#include "physical/BitCollection.h"

#include "core/PropertyValues.h"
#include "platform/ErrorReport.h"

#include <tinyxml.h>

#include <strings.h>

template <class Tag, class Word>
std::string BitCollection<Tag, Word>::bitName(int index)
{
    const auto& names = bitStringMap();
    // An index outside the registered names trips the assertion and then gives an empty string, so
    // a release build goes on.
    ZIB_ASSERT(index >= 0 && size_t(index) < names.size());
    if (index < 0 || size_t(index) >= names.size())
        return std::string();
    return names[size_t(index)];
}

template <class Tag, class Word>
void BitCollection<Tag, Word>::readXml(BitCollection& value, const TiXmlElement* element)
{
    // Resetting first means a null element leaves an empty collection with merge off, not the
    // caller's old bits.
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
        // A word of every bit read from "*" while fewer names than bits are registered has
        // bits without a name: it is written back as "*".
        int named = int(bitStringMap().size());
        // For example, with 5 names registered and every bit of the word set, one "*" child is
        // written instead of 5 names and the unnamed bits.
        if (word == Word(~Word(0)) && named < kBits) {
            appendTextElement(element, childName, "*");
            return;
        }
        // Only bits below the count of registered names are written; a set bit past them is
        // dropped.
        for (int i = 0; i < kBits && i < named; ++i)
            if (word & (Word(1) << i))
                appendTextElement(element, childName, bitName(i));
    };
    writeBits(value.m_add, "entry");
    writeBits(value.m_remove, "remove");
}

// Explicit instantiation, so that other files can link against this tag and word type without
// seeing these definitions.
template class BitCollection<CollectionBitsTag, unsigned>;
