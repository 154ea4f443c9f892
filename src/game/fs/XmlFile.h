#pragma once
#include <string>

class TiXmlDocument;

// XML documents are read and written only through the file system.
namespace fs {

// Loads the document from a virtual path, which becomes its value. A file that cannot be opened
// fails silently with the library's "Failed to open file", an empty one with "Error document
// empty."; CR LF and a lone CR become LF before parsing. True when it parsed.
bool loadXml(TiXmlDocument& doc, const std::string& path);

// Parses the bytes of a file as loadXml does: CR LF and a lone CR become LF, and zero bytes after
// the text keep the parser inside it. True when it parsed.
bool parseXml(TiXmlDocument& doc, const std::string& bytes);

// Prints the document as the library does (with the UTF-8 byte-order mark when the loaded file had
// one) and replaces the file with writeFileAtomic. Folders are made as needed; a failure is
// reported and the old file stays.
bool saveXml(const TiXmlDocument& doc, const std::string& path);
// To the path the document was loaded from.
bool saveXml(const TiXmlDocument& doc);

} // namespace fs
