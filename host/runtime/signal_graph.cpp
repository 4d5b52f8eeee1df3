// The signal cords of a patch as a graph. A new cord u -> v closes a cycle
// when v already reaches u; the check searches forward from v and backward
// from u a step at a time each, and stops as soon as either search runs out
// or the two meet. So it costs about twice the smaller of the two searches:
// nothing, when either end has no cords yet on that side, which is the case
// for every cord of a chain connected in any order. The searches keep their
// own stacks: a patch of any size never overflows the thread's stack.
#include "patch_impl.h"

#include <algorithm>

namespace mx::rt {

void SignalGraph::add_node() {
    out_.emplace_back();
    in_.emplace_back();
    forward_mark_.push_back(0);
    backward_mark_.push_back(0);
    forward_parent_.push_back(0);
    backward_parent_.push_back(0);
}

namespace {

// One side of the search: the cords it follows, its marks and parent links,
// and the nodes it has still to expand.
struct Side {
    const std::vector<std::vector<std::size_t>>& edges;
    std::vector<unsigned>& mark;
    std::vector<std::size_t>& parent;
    std::vector<std::size_t> stack;

    // Expands one node. True, with `meet`, when it reaches a node that the
    // other side has marked.
    bool step(const std::vector<unsigned>& other, unsigned epoch, std::size_t& meet) {
        const std::size_t at = stack.back();
        stack.pop_back();
        for (std::size_t next : edges[at]) {
            if (mark[next] == epoch) continue;
            mark[next] = epoch;
            parent[next] = at;
            if (other[next] == epoch) {
                meet = next;
                return true;
            }
            stack.push_back(next);
        }
        return false;
    }
};

} // namespace

std::vector<std::size_t> SignalGraph::add_edge(std::size_t src, std::size_t dst) {
    if (src == dst) return {src, src};
    // Marks from earlier searches carry older numbers: no clearing needed.
    if (++epoch_ == 0) {
        std::fill(forward_mark_.begin(), forward_mark_.end(), 0);
        std::fill(backward_mark_.begin(), backward_mark_.end(), 0);
        epoch_ = 1;
    }
    Side forward{out_, forward_mark_, forward_parent_, {dst}};
    Side backward{in_, backward_mark_, backward_parent_, {src}};
    forward_mark_[dst] = epoch_;
    backward_mark_[src] = epoch_;
    std::size_t meet = 0;
    bool met = false;
    while (!met && !forward.stack.empty() && !backward.stack.empty())
        met = forward.step(backward_mark_, epoch_, meet) ||
              backward.step(forward_mark_, epoch_, meet);
    if (!met) {
        out_[src].push_back(dst);
        in_[dst].push_back(src);
        return {};
    }
    // The cycle: src, then dst forward to the meeting node, then on to src.
    std::vector<std::size_t> cycle;
    for (std::size_t n = meet;; n = forward_parent_[n]) {
        cycle.push_back(n);
        if (n == dst) break;
    }
    cycle.push_back(src);
    std::reverse(cycle.begin(), cycle.end());
    for (std::size_t n = meet; n != src;) {
        n = backward_parent_[n];
        cycle.push_back(n);
    }
    return cycle;
}

} // namespace mx::rt
