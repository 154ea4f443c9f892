#include "fs/XmlFile.h"

#include "fs/fileSystem.h"
#include "fs/OpenOpts.h"
#include "os/Files.h"
#include "base/ErrorReport.h"
#include "base/Format.h"

#include <tinyxml.h>

#include <climits>

namespace fs {

namespace {
constexpr size_t kParsePadding = 16;
}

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

std::string xmlFault(const TiXmlDocument& doc, const std::string& path)
{
    switch (doc.ErrorId()) {
    case TiXmlBase::TIXML_ERROR_OPENING_FILE:
        return modTime(path) != 0 ? "it cannot be read" : std::string();
    case TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY: {
        OpenOpts opts(path);
        opts.m_reportErrors = false;
        StrongPtr<File> file = opts.open();
        return file && file->size() > 0 ? "it holds no XML element" : "it is empty";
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

bool parseXml(TiXmlDocument& doc, const std::string& bytes)
{
    // The library's newline rule: CR LF and a lone CR become LF.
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
    // The library steps over a whole UTF-8 sequence by its lead byte without looking for the
    // terminator, so a text that ends inside a sequence would make it read past the buffer: the
    // zero bytes after the text keep every such step inside it.
    text.append(kParsePadding, '\0');
    doc.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    return !doc.Error();
}

bool saveXml(const TiXmlDocument& doc, const std::string& path)
{
    std::string text;
    if (!os::printToString([&doc](FILE* f) { doc.SaveFile(f); }, text)) {
        reportError(formatString("Bad File at %s, %d %d %d: cannot print the document", path, 0, 1, 1));
        return false;
    }
    return writeFileAtomic(path, text, true);
}

bool saveXml(const TiXmlDocument& doc)
{
    return saveXml(doc, doc.ValueStr());
}

} // namespace fs
