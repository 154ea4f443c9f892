#include "fs/XmlScan.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace fs {

namespace {

// The parser's own helpers, which it keeps to its classes: the walk reads names, blanks and tags
// exactly as the parser does. Never made; only its static functions are used.
class ParserPieces : public TiXmlBase {
public:
    static const char* skipWhite(const char* p, TiXmlEncoding e) { return p ? SkipWhiteSpace(p, e) : nullptr; }
    static bool startsWith(const char* p, const char* tag, bool ignoreCase, TiXmlEncoding e)
    {
        return StringEqual(p, tag, ignoreCase, e);
    }
    static const char* readName(const char* p, std::string* name, TiXmlEncoding e) { return ReadName(p, name, e); }
    static bool isNameStart(char c, TiXmlEncoding e) { return IsAlpha(static_cast<unsigned char>(c), e) || c == '_'; }
};

using P = ParserPieces;

// The walk mirrors the parser's recursive descent through elements and their content; every
// other kind of node is read by the parser's own node class, standing alone, which reads it
// exactly as it would in a document. A null position is where the parser stops.
class Walk {
public:
    explicit Walk(const char* text) : m_text(text) {}

    XmlScan run()
    {
        const char* p = m_text;
        if (!*p)
            return m_scan;
        TiXmlEncoding e = TIXML_ENCODING_UNKNOWN;
        const auto* u = reinterpret_cast<const unsigned char*>(p);
        if (u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF)
            e = TIXML_ENCODING_UTF8;
        p = P::skipWhite(p, e);
        const char* first = p;
        bool elementRead = false;
        // The document type declaration whose internal subset is open: the parser reads each
        // declaration inside it as a node of its own and stops at the "]" that closes it.
        const char* subset = nullptr;
        while (p && *p) {
            if (*p != '<') {
                // Nothing the parser takes for a node: it reads no further.
                if (!elementRead && p != first) {
                    lineAndColumn(p, m_scan.strayLine, m_scan.strayColumn);
                    if (subset) {
                        m_scan.subsetLine = line(subset);
                        m_scan.subset = subsetKind(subset);
                    }
                }
                break;
            }
            if (P::startsWith(p, "<?xml", true, e)) {
                TiXmlDeclaration declaration;
                p = declaration.Parse(p, nullptr, e);
                // The first declaration tells the encoding of the rest.
                if (e == TIXML_ENCODING_UNKNOWN) {
                    const char* encoding = declaration.Encoding();
                    e = !*encoding || P::startsWith(encoding, "UTF-8", true, TIXML_ENCODING_UNKNOWN) ||
                                P::startsWith(encoding, "UTF8", true, TIXML_ENCODING_UNKNOWN)
                            ? TIXML_ENCODING_UTF8
                            : TIXML_ENCODING_LEGACY;
                }
            } else if (isLeaf(p, e)) {
                const char* start = p;
                std::string value;
                p = leaf(p, e, &value);
                if (!subset && opensSubset(value))
                    subset = start;
            } else {
                elementRead = true;
                p = element(p, 1, e);
            }
            p = P::skipWhite(p, e);
        }
        return m_scan;
    }

private:
    // Comments, CDATA, document type declarations and other unknown nodes.
    static bool isLeaf(const char* p, TiXmlEncoding e)
    {
        return P::startsWith(p, "<!", false, e) || !P::isNameStart(p[1], e);
    }

    static const char* leaf(const char* p, TiXmlEncoding e, std::string* unknownValue = nullptr)
    {
        if (P::startsWith(p, "<!--", false, e)) {
            TiXmlComment comment;
            return comment.Parse(p, nullptr, e);
        }
        if (P::startsWith(p, "<![CDATA[", false, e)) {
            TiXmlText text("");
            text.SetCDATA(true);
            return text.Parse(p, nullptr, e);
        }
        TiXmlUnknown unknown;
        p = unknown.Parse(p, nullptr, e);
        if (unknownValue)
            *unknownValue = unknown.ValueStr();
        return p;
    }

    // A document type declaration whose internal subset holds markup: the parser ends the
    // declaration at that markup's ">" and cannot read what follows it.
    static bool opensSubset(const std::string& value)
    {
        static const std::string kDoctype = "!DOCTYPE";
        if (value.size() < kDoctype.size() ||
            !std::equal(kDoctype.begin(), kDoctype.end(), value.begin(),
                        [](char a, char b) { return a == std::toupper(static_cast<unsigned char>(b)); }))
            return false;
        const size_t open = value.find('[');
        return open != std::string::npos && value.find(']', open) == std::string::npos;
    }

    // What the internal subset of the document type declaration at doctype declares, from its
    // text: entity declarations, and whether an entity's text refers to another entity declared
    // there.
    static XmlScan::Subset subsetKind(const char* doctype)
    {
        const char* p = std::strchr(doctype, '[');
        if (!p)
            return XmlScan::Subset::Declarations;
        std::vector<std::pair<std::string, std::string>> entities;  // name and text
        const auto skipQuoted = [](const char* q) {
            const char* close = std::strchr(q + 1, *q);
            return close ? close + 1 : q + std::strlen(q);
        };
        for (++p; *p && *p != ']';) {
            if (std::strncmp(p, "<!--", 4) == 0) {
                const char* end = std::strstr(p + 4, "-->");
                p = end ? end + 3 : p + std::strlen(p);
            } else if (std::strncmp(p, "<!ENTITY", 8) == 0) {
                p += 8;
                std::string name, text;
                while (*p && *p != '>') {
                    if (*p == '"' || *p == '\'') {
                        const char* next = skipQuoted(p);
                        if (text.empty())
                            text.assign(p + 1, size_t(std::max<std::ptrdiff_t>(next - p - 2, 0)));
                        p = next;
                    } else if (name.empty() && *p != '%' && !std::isspace(static_cast<unsigned char>(*p))) {
                        while (*p && *p != '>' && *p != '"' && *p != '\'' && !std::isspace(static_cast<unsigned char>(*p)))
                            name += *p++;
                    } else {
                        ++p;
                    }
                }
                entities.emplace_back(name, text);
            } else if (*p == '<') {
                // Another declaration, a processing instruction: to its end, past quoted text.
                while (*p && *p != '>')
                    p = *p == '"' || *p == '\'' ? skipQuoted(p) : p + 1;
            } else {
                ++p;
            }
        }
        if (entities.empty())
            return XmlScan::Subset::Declarations;
        // A reference "&name;" or "%name;" in an entity's text to an entity of the subset.
        std::set<std::string> names;
        for (const auto& [name, text] : entities)
            names.insert(name);
        for (const auto& [name, text] : entities)
            for (size_t at = text.find_first_of("&%"); at != std::string::npos; at = text.find_first_of("&%", at + 1)) {
                size_t end = at + 1;
                while (end < text.size() && text[end] != ';' && text[end] != '&' && text[end] != '%' &&
                       !std::isspace(static_cast<unsigned char>(text[end])))
                    ++end;
                if (end < text.size() && text[end] == ';' && names.count(text.substr(at + 1, end - at - 1)))
                    return XmlScan::Subset::EntityExpansion;
            }
        return XmlScan::Subset::Entities;
    }

    // The element at p, at the given depth (the root is 1), with everything inside it.
    const char* element(const char* p, int depth, TiXmlEncoding e)
    {
        p = P::skipWhite(p, e);
        if (!p || *p != '<')
            return nullptr;
        if (depth > kMaxXmlDepth) {
            m_scan.tooDeepLine = line(p);
            return nullptr;
        }
        const char* start = p;
        p = P::skipWhite(p + 1, e);
        std::string name;
        p = P::readName(p, &name, e);
        if (!p || !*p)
            return nullptr;
        const std::string endTag = "</" + name;
        std::vector<std::string> attributes;
        while (p && *p) {
            p = P::skipWhite(p, e);
            if (!p || !*p)
                return nullptr;
            if (*p == '/')
                return p[1] == '>' ? p + 2 : nullptr;
            if (*p == '>') {
                p = content(p + 1, depth, e);
                if (!p || !*p || !P::startsWith(p, endTag.c_str(), false, e))
                    return nullptr;
                p = P::skipWhite(p + endTag.size(), e);
                return p && *p == '>' ? p + 1 : nullptr;
            }
            TiXmlAttribute attribute;
            p = attribute.Parse(p, nullptr, e);
            if (!p || !*p)
                return nullptr;
            // The parser refuses an element that repeats an attribute.
            if (std::find(attributes.begin(), attributes.end(), attribute.NameTStr()) != attributes.end())
                return nullptr;
            attributes.push_back(attribute.NameTStr());
            if (int(attributes.size()) > kMaxXmlAttributes) {
                m_scan.crowdedLine = line(start);
                return nullptr;
            }
        }
        return p;
    }

    // An element's content, up to its end tag.
    const char* content(const char* p, int depth, TiXmlEncoding e)
    {
        const char* withWhite = p;
        p = P::skipWhite(p, e);
        while (p && *p) {
            if (*p != '<') {
                TiXmlText text("");
                p = text.Parse(TiXmlBase::IsWhiteSpaceCondensed() ? p : withWhite, nullptr, e);
            } else if (P::startsWith(p, "</", false, e)) {
                return p;
            } else if (P::startsWith(p, "<?xml", true, e)) {
                TiXmlDeclaration declaration;
                p = declaration.Parse(p, nullptr, e);
            } else if (isLeaf(p, e)) {
                p = leaf(p, e);
            } else {
                p = element(p, depth + 1, e);
            }
            withWhite = p;
            p = P::skipWhite(p, e);
        }
        return p;
    }

    int line(const char* p) const { return 1 + int(std::count(m_text, p, '\n')); }

    void lineAndColumn(const char* p, int& lineOut, int& columnOut) const
    {
        const char* start = p;
        while (start > m_text && start[-1] != '\n')
            --start;
        lineOut = line(p);
        columnOut = 1 + int(p - start);
    }

    const char* m_text;
    XmlScan m_scan;
};

} // namespace

XmlScan scanXml(const char* text)
{
    return Walk(text).run();
}

std::string wideEncodingOf(const std::string& bytes)
{
    const auto b = [&bytes](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0x100u; };
    if ((b(0) == 0xFF && b(1) == 0xFE && b(2) == 0 && b(3) == 0) || (b(0) == 0 && b(1) == 0 && b(2) == 0xFE && b(3) == 0xFF))
        return "UTF-32";
    if ((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF))
        return "UTF-16";
    // Without a mark: the first character, ASCII in every XML file, next to zero bytes.
    if ((b(0) != 0 && b(1) == 0 && b(2) == 0 && b(3) == 0) || (b(0) == 0 && b(1) == 0 && b(2) == 0 && b(3) != 0))
        return "UTF-32";
    if (bytes.size() >= 2 && (b(0) == 0) != (b(1) == 0))
        return "UTF-16";
    return std::string();
}

} // namespace fs
