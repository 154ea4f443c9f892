#pragma once
#include "base/RefCounted.h"
#include "fs/WalkInfo.h"

#include <map>
#include <string>

namespace fs {

class MountImpl;

// One named node of the mount tree. A node may be reachable under several names (links), but its
// name and parent are those of the path under which it was created.
class Node : public RefCounted {
public:
    // A node made without a parent is a root: it gets an error mount so that every path has one.
    Node(std::string name, Node* parent);
    ~Node() override;

    struct Resolved {
        StrongPtr<Node> node;
        std::string rest;
    };
    // Descends by the components of the path ("/" and "\" separate, runs count as one, leading
    // ones are ignored): the deepest node reached and the text from the first component without
    // a node on. With create, missing nodes are made and the rest is empty.
    Resolved resolve(const std::string& path, bool create);

    // This node's mount, else the nearest ancestor's; never null.
    MountImpl* nearestMount();
    // The node at which nearestMount finds its mount.
    Node* nearestMountNode();

    // The names from the root down to this node joined by "/", without a leading "/".
    std::string path() const;
    // The names from the ancestor (excluded) down to this node; empty for the ancestor itself.
    std::string pathFrom(const Node* ancestor) const;

    // Lists what the mount holds under rest, then (only when rest is empty) the child nodes as
    // subfolders.
    void walk(const std::string& rest, const WalkInfo& info);

    // Byte order, like every listing.
    std::map<std::string, StrongPtr<Node>> m_children;
    StrongPtr<MountImpl> m_mount;
    WeakPtr<Node> m_parent;
    std::string m_name;
};

// The one root node, made on first use.
Node* rootNode();

// The path an error message shows for a request: "/" + the node's path + "/" + rest.
std::string virtualPath(const Node* node, const std::string& rest);

} // namespace fs
