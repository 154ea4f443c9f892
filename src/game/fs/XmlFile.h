#pragma once
#include "fs/File.h"

#include <cstddef>
#include <string>

class TiXmlDocument;

// XML documents are read and written only through the file system.
namespace fs {

// The file access of XML loading, shaped like the C calls it stands for.
// A mode beginning with "w" opens a new file with text translation (folders made, a failure
// reported); any other mode an existing file, untranslated, silently null when it is missing.
StrongPtr<File> xmlFopen(const std::string& path, const char* mode);
// Reads itemSize x itemCount bytes; the number of whole items read.
size_t xmlFread(void* buffer, size_t itemSize, size_t itemCount, File* file);
int xmlFsize(File* file);
// Closes the file and lets go of it.
void xmlFclose(StrongPtr<File>& file);

// Loads the document from a virtual path, which becomes its value. A file that cannot be opened
// fails silently with the library's "Failed to open file", an empty one with "Error document
// empty."; CR LF and a lone CR become LF before parsing. True when it parsed.
bool loadXml(TiXmlDocument& doc, const std::string& path);

// What is wrong with a file whose document failed to load, in the player's words ("it ends
// early, ...", "it cannot be read"); empty when there is nothing to tell (no file at the path).
std::string xmlFault(const TiXmlDocument& doc, const std::string& path);

// Refuses a document that parsed but is not what its reader takes (a template file with no
// template in it): it is emptied and fails, and xmlFault tells the reason given, until the file is
// loaded again.
void refuseXml(TiXmlDocument& doc, const std::string& why);

// Parses the bytes of a file as loadXml does: CR LF and a lone CR become LF, and zero bytes after
// the text keep the parser inside it. True when it parsed.
bool parseXml(TiXmlDocument& doc, const std::string& bytes);

// Prints the document as the library does (with the UTF-8 byte-order mark when the loaded file had
// one) and replaces the file with writeFileAtomic. Folders are made as needed; a failure is
// reported and the old file stays. A save folder's file that could not be written holds the
// document for the rest of the run (writeSave). True when the file was written.
bool saveXml(const TiXmlDocument& doc, const std::string& path);
// To the path the document was loaded from.
bool saveXml(const TiXmlDocument& doc);

} // namespace fs
