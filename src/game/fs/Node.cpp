#include "fs/Node.h"

#include "fs/HeldSaves.h"
#include "fs/MountImpl.h"
#include "fs/MountImplError.h"

#include <vector>

namespace fs {

namespace {

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

size_t skipSeparators(const std::string& s, size_t i)
{
    while (i < s.size() && isSeparator(s[i]))
        ++i;
    return i;
}

} // namespace

Node::Node(std::string name, Node* parent) : m_name(std::move(name))
{
    if (parent)
        m_parent = parent;
    else
        m_mount = new MountImplError();
}

Node::~Node() = default;

Node::Resolved Node::resolve(const std::string& path, bool create)
{
    StrongPtr<Node> node(this);
    size_t i = skipSeparators(path, 0);
    while (i < path.size()) {
        size_t end = i;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        std::string component = path.substr(i, end - i);
        auto it = node->m_children.find(component);
        if (it == node->m_children.end()) {
            if (!create)
                return {node, path.substr(i)};
            StrongPtr<Node> child(new Node(component, node.get()));
            node->m_children[component] = child;
            node = child;
        } else {
            node = it->second;
        }
        i = skipSeparators(path, end);
    }
    return {node, std::string()};
}

Node* Node::nearestMountNode()
{
    for (Node* n = this; n; n = n->m_parent.get()) {
        if (n->m_mount)
            return n;
    }
    // Only a node cut off from the tree (its creating parent was dropped by a link) gets here.
    return rootNode();
}

MountImpl* Node::nearestMount()
{
    if (MountImpl* m = nearestMountNode()->m_mount.get())
        return m;
    // Someone mounted nothing over the root: paths still reach a mount that fails them.
    static StrongPtr<MountImpl> none(new MountImplError());
    return none.get();
}

std::string Node::path() const
{
    return pathFrom(nullptr);
}

std::string Node::pathFrom(const Node* ancestor) const
{
    std::vector<const Node*> chain;
    for (const Node* n = this; n && n != ancestor; n = n->m_parent.get()) {
        if (!n->m_parent && n->m_name.empty())
            break; // a root has no name
        chain.push_back(n);
    }
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!out.empty())
            out += '/';
        out += (*it)->m_name;
    }
    return out;
}

void Node::walk(const std::string& rest, const WalkInfo& info)
{
    if (info.skips())
        return;
    StrongPtr<Node> keep(this);
    // The saves the game holds for files its mount lacks are listed too.
    const WalkInfo here = withHeldFiles(this, rest, info);
    nearestMount()->walk(this, here, rest.empty() ? std::string("/") : "/" + rest + "/");
    if (!rest.empty())
        return;
    // Copy first: a callback may link or mount and so change the children.
    std::vector<std::pair<std::string, StrongPtr<Node>>> children(m_children.begin(), m_children.end());
    for (auto& [name, child] : children)
        child->walk(std::string(), here.dir(name));
}

Node* rootNode()
{
    static StrongPtr<Node> root(new Node(std::string(), nullptr));
    return root.get();
}

std::string virtualPath(const Node* node, const std::string& rest)
{
    return "/" + node->path() + "/" + rest;
}

} // namespace fs
