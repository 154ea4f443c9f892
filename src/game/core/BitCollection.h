#pragma once
#include "core/PropertyTraits.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TiXmlElement;

struct CollectionBitsTag {};

// A named bit-set value as templates write it: an edit that either replaces the word it is
// applied to or, with "merge", adds and removes bits. Bit names get their numbers in order of
// first use, one process-wide registry per tag.
template <class Tag, class Word>
class BitCollection {
public:
    static constexpr int kBits = int(sizeof(Word) * 8);

    static std::vector<std::string>& bitStringMap()
    {
        static std::vector<std::string> names;
        return names;
    }
    static std::map<std::string, int>& bitIndexMap()
    {
        static std::map<std::string, int> indices;
        return indices;
    }

    // The number of the name; a new name is registered. Names past the word's bits are reported
    // once, when they are registered, and name no bit.
    static int bitIndex(const std::string& name);
    // The name of a registered bit number; "" (with an assertion report) for any other.
    static std::string bitName(int index);
    // All bits for a name starting with "*", else the bit of the name.
    static Word bitMask(const std::string& name)
    {
        if (!name.empty() && name[0] == '*')
            return Word(~Word(0));
        int index = bitIndex(name);
        return index < kBits ? Word(Word(1) << unsigned(index)) : Word(0);
    }
    static void setBit(Word& word, const std::string& name, bool on)
    {
        if (on)
            word |= bitMask(name);
        else
            word &= Word(~bitMask(name));
    }

    static void readXml(BitCollection& value, const TiXmlElement* element);
    static void writeXml(const BitCollection& value, TiXmlElement* element);
    // The word a component holds after the value is applied onto its current one.
    static Word apply(const BitCollection& value, Word current)
    {
        if (value.m_merge)
            return Word((current | value.m_add) & Word(~value.m_remove));
        return Word(value.m_add & Word(~value.m_remove));
    }

    friend bool operator==(const BitCollection& a, const BitCollection& b)
    {
        return a.m_merge == b.m_merge && a.m_add == b.m_add && a.m_remove == b.m_remove;
    }

    bool m_merge = false;
    Word m_add = 0;
    Word m_remove = 0;
};

using CollisionBits = BitCollection<CollectionBitsTag, unsigned>;

// The only instance in use; its members are defined once, in BitCollection.cpp.
extern template class BitCollection<CollectionBitsTag, unsigned>;

template <>
struct PropertyTraits<CollisionBits> {
    using Stored = CollisionBits;
    static void read(Stored& out, const TiXmlElement* e) { CollisionBits::readXml(out, e); }
    static void write(const Stored& v, TiXmlElement* e) { CollisionBits::writeXml(v, e); }
    static const Stored& resolve(const Stored& v) { return v; }
    static std::unique_ptr<TiXmlElement> schema()
    {
        return propertySchema::sequence({"entry", "remove"}, true);
    }
};
