#pragma once
#include <string>

class TiXmlDocument;

// XML documents are read and written only through the file system.
namespace fs {

// Loads the document from a virtual path, which becomes its value. A file that cannot be opened
// fails silently with the library's "Failed to open file", an empty one with "Error document
// empty."; CR LF and a lone CR become LF before parsing. True when it parsed.
bool loadXml(TiXmlDocument& doc, const std::string& path);

// Prints the document as the library does (with the UTF-8 byte-order mark when the loaded file had
// one) and replaces the file with writeFileAtomic. Folders are made as needed; a failure is
// reported and the old file stays.
bool saveXml(const TiXmlDocument& doc, const std::string& path);
// To the path the document was loaded from.
bool saveXml(const TiXmlDocument& doc);

} // namespace fs
