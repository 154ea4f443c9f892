#pragma once
#include <boost/intrusive/list.hpp>

class CoBody;

using MergeLinkHook = boost::intrusive::list_base_hook<boost::intrusive::link_mode<boost::intrusive::auto_unlink>>;

// One end of a merge-mode weld: it sits in the merge-link list of one welded body component and
// names the body component at the other end. Together the lists form the graph of welds that
// decides how a shared engine body splits when a weld goes. Leaves its list when destroyed.
class MergeLinkNode : public MergeLinkHook {
public:
    CoBody* m_other = nullptr;
};

using MergeLinkList = boost::intrusive::list<MergeLinkNode, boost::intrusive::constant_time_size<false>>;
