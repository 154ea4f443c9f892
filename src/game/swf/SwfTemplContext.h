#pragma once
#include "base/RefCounted.h"

#include <map>
#include <memory>
#include <string>

class TemplDir;
class TiXmlDocument;
class TiXmlElement;

// Writes the object templates of the sprites exported by the SWF files below "/assets/" into
// "/objects/swf"; run once per process, by the first template directory opened.
void generateSwfTemplates();

// The state of one generation pass: one node (and "objects.xml") per folder below
// "/objects/swf", and the template directory at "/objects/" where base templates are found.
class SwfTemplContext {
public:
    class Node : public RefCounted {
    public:
        explicit Node(std::string path);
        // Saves the document (atomically), then lets the children go.
        ~Node() override;
        std::string m_path;
        std::unique_ptr<TiXmlDocument> m_doc;
        std::map<std::string, StrongPtr<Node>> m_children;
    };

    SwfTemplContext();
    ~SwfTemplContext();
    // The "gos" element of the document of the folder path (folders separated by "/").
    TiXmlElement* documentFor(const std::string& folders);

    StrongPtr<Node> m_root;
    StrongPtr<TemplDir> m_templDir;
};
