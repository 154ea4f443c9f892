#include "fs/XmlFile.h"

#include "fs/HeldSaves.h"
#include "fs/fileSystem.h"
#include "fs/OpenOpts.h"
#include "fs/XmlScan.h"
#include "os/Files.h"
#include "base/ErrorReport.h"
#include "base/Format.h"

#include <tinyxml.h>

#include <climits>
#include <map>
#include <cstdio>
#include <cstring>

namespace fs {

namespace {
constexpr size_t kParsePadding = 16;

// The reasons of the documents refused by their readers, by path.
std::map<std::string, std::string>& refusals()
{
    static std::map<std::string, std::string> reasons;
    return reasons;
}
} // namespace

StrongPtr<File> xmlFopen(const std::string& path, const char* mode)
{
    OpenOpts opts(path);
    if (mode && mode[0] == 'w') {
        opts.m_read = false;
        opts.m_textMode = true;
    } else {
        opts.m_reportErrors = false;
    }
    return opts.open();
}

size_t xmlFread(void* buffer, size_t itemSize, size_t itemCount, File* file)
{
    if (itemSize == 0 || itemCount > size_t(INT_MAX) / itemSize)
        return 0;
    int got = file->read(buffer, int(itemSize * itemCount));
    return got > 0 ? size_t(got) / itemSize : 0;
}

int xmlFsize(File* file)
{
    return file->size();
}

void xmlFclose(StrongPtr<File>& file)
{
    if (!file)
        return;
    file->close();
    file = nullptr;
}

bool loadXml(TiXmlDocument& doc, const std::string& path)
{
    doc.Clear();
    doc.ClearError();
    doc.SetValue(path);
    refusals().erase(path);
    StrongPtr<File> f = xmlFopen(path, "rb");
    if (!f) {
        doc.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    int length = xmlFsize(f.get());
    if (length <= 0) {
        xmlFclose(f);
        doc.SetError(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    std::string bytes(size_t(length), '\0');
    size_t items = xmlFread(bytes.data(), size_t(length), 1, f.get());
    xmlFclose(f);
    if (items != 1) {
        doc.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    return parseXml(doc, bytes);
}

namespace {

// CR LF and a lone CR become LF, as the library does before parsing; the zero bytes after the
// text keep the library inside it (see parseXml).
std::string parserText(const std::string& bytes)
{
    std::string text;
    text.reserve(bytes.size() + kParsePadding);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r') {
            text += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else {
            text += bytes[i];
        }
    }
    text.append(kParsePadding, '\0');
    return text;
}

// Why the bytes of a file give no document although the parser reports nothing wrong with them,
// or were not handed to it.
std::string textFault(const std::string& bytes)
{
    if (bytes.empty())
        return "it is empty";
    const std::string wide = wideEncodingOf(bytes);
    if (!wide.empty())
        return formatString("it is written in %s, which the game cannot read (it reads UTF-8)", wide);
    const std::string text = parserText(bytes);
    const XmlScan scan = scanXml(text.c_str());
    if (scan.tooDeepLine)
        return formatString("its elements nest deeper than %d levels (at line %d)", kMaxXmlDepth, scan.tooDeepLine);
    if (scan.crowdedLine)
        return formatString("its element at line %d holds more than %d attributes", scan.crowdedLine, kMaxXmlAttributes);
    switch (scan.subset) {
    case XmlScan::Subset::None:
        break;
    case XmlScan::Subset::Declarations:
        return formatString("its document type declaration at line %d declares elements or attributes (an internal "
                            "subset), which the game's XML reader cannot read",
                            scan.subsetLine);
    case XmlScan::Subset::Entities:
        return formatString("its document type declaration at line %d declares entities, which the game's XML reader "
                            "does not expand",
                            scan.subsetLine);
    case XmlScan::Subset::EntityExpansion:
        return formatString("its document type declaration at line %d declares entities made of other entities (an "
                            "entity expansion, which can grow past any memory), which the game's XML reader does not "
                            "expand",
                            scan.subsetLine);
    }
    if (scan.strayLine)
        return formatString("the XML parser stops at line %d, column %d, at text outside any element", scan.strayLine,
                            scan.strayColumn);
    return "it holds no XML element";
}

} // namespace

std::string xmlFault(const TiXmlDocument& doc, const std::string& path)
{
    if (doc.ErrorId() == TiXmlBase::TIXML_ERROR) {
        auto refused = refusals().find(path);
        if (refused != refusals().end())
            return refused->second;
    }
    switch (doc.ErrorId()) {
    case TiXmlBase::TIXML_ERROR_OPENING_FILE:
        return modTime(path) != 0 ? "it cannot be read" : std::string();
    case TiXmlBase::TIXML_ERROR:
    case TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY: {
        // Refused before parsing, or parsed to nothing: the text itself tells why.
        OpenOpts opts(path);
        opts.m_reportErrors = false;
        std::string bytes;
        if (!readFile(opts, bytes))
            return modTime(path) != 0 ? "it cannot be read" : std::string();
        return textFault(bytes);
    }
    default: {
        // The parser gives no place when the text runs out inside an element.
        if (doc.ErrorRow() <= 0)
            return "it ends early, inside an element (it was probably cut short)";
        std::string desc = doc.ErrorDesc();
        if (!desc.empty() && desc.back() == '.')
            desc.pop_back();
        return formatString("the XML parser stops at line %d, column %d (%s)", doc.ErrorRow(), doc.ErrorCol(), desc);
    }
    }
}

void refuseXml(TiXmlDocument& doc, const std::string& why)
{
    doc.Clear();
    doc.ClearError();
    doc.SetError(TiXmlBase::TIXML_ERROR, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
    refusals()[doc.ValueStr()] = why;
}

bool parseXml(TiXmlDocument& doc, const std::string& bytes)
{
    // Nesting the parser cannot take, and elements it would read in time that grows with the
    // square of their attributes, never reach it (xmlFault tells why from the text). UTF-16 and
    // UTF-32 text needs no such guard: the parser reads a C string, which ends at the first zero
    // byte such text holds in its first character, so it parses to nothing, and xmlFault tells
    // the encoding from the bytes.
    const auto refuse = [&doc](int error) {
        doc.Clear();
        doc.ClearError();
        doc.SetError(error, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    };
    // The library steps over a whole UTF-8 sequence by its lead byte without looking for the
    // terminator, so a text that ends inside a sequence would make it read past the buffer: the
    // zero bytes after the text keep every such step inside it.
    const std::string text = parserText(bytes);
    const XmlScan scan = scanXml(text.c_str());
    if (scan.tooDeepLine || scan.crowdedLine)
        return refuse(TiXmlBase::TIXML_ERROR);
    doc.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (doc.Error())
        return false;
    // A document without an element is no document of the game's.
    if (!doc.RootElement())
        return refuse(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY);
    return true;
}

namespace {

// A declaration's value as an attribute value must be written: the library prints the values of
// a declaration as they are, so that one holding a quote or an ampersand would not read back.
std::string escapedValue(const char* value)
{
    std::string out;
    for (const char* c = value; *c; ++c) {
        switch (*c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += *c;
        }
    }
    return out;
}

bool isPlainValue(const char* value)
{
    return !std::strpbrk(value, "&<>\"'");
}

// The declaration as the library prints it, with its values escaped.
void printDeclaration(const TiXmlDeclaration& d, FILE* f)
{
    std::fputs("<?xml ", f);
    if (*d.Version())
        std::fprintf(f, "version=\"%s\" ", escapedValue(d.Version()).c_str());
    if (*d.Encoding())
        std::fprintf(f, "encoding=\"%s\" ", escapedValue(d.Encoding()).c_str());
    if (*d.Standalone())
        std::fprintf(f, "standalone=\"%s\" ", escapedValue(d.Standalone()).c_str());
    std::fputs("?>", f);
}

// Prints the document as the library's save does; a declaration whose values need escaping is
// printed by printDeclaration.
bool printDocument(const TiXmlDocument& doc, std::string& text)
{
    if (!os::printToString([&doc](FILE* f) { doc.SaveFile(f); }, text))
        return false;
    bool plain = true;
    for (const TiXmlNode* node = doc.FirstChild(); node; node = node->NextSibling())
        if (const TiXmlDeclaration* d = node->ToDeclaration())
            plain = plain && isPlainValue(d->Version()) && isPlainValue(d->Encoding()) && isPlainValue(d->Standalone());
    if (plain)
        return true;
    // The byte-order mark comes first when the library writes one: no node prints a byte of it.
    const bool mark = text.rfind("\xEF\xBB\xBF", 0) == 0;
    return os::printToString(
        [&doc, mark](FILE* f) {
            if (mark)
                std::fputs("\xEF\xBB\xBF", f);
            for (const TiXmlNode* node = doc.FirstChild(); node; node = node->NextSibling()) {
                if (const TiXmlDeclaration* d = node->ToDeclaration())
                    printDeclaration(*d, f);
                else
                    node->Print(f, 0);
                std::fputc('\n', f);
            }
        },
        text);
}

} // namespace

bool saveXml(const TiXmlDocument& doc, const std::string& path)
{
    std::string text;
    if (!printDocument(doc, text)) {
        reportError(formatString("Bad File at %s, %d %d %d: cannot print the document", path, 0, 1, 1));
        return false;
    }
    return writeSave(path, text, true);
}

bool saveXml(const TiXmlDocument& doc)
{
    return saveXml(doc, doc.ValueStr());
}

} // namespace fs
