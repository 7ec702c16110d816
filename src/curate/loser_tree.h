#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace vorn {

// Which of many sorted sources (cursors, 0 to count - 1) holds the next record, kept by a
// tree of losers (Knuth's tournament, as SQLite's sorter keeps its merge): each node keeps
// the source that lost the match played there, the root the one that won them all. When
// the winner moves on, its way to the root is played again: log2(count) comparisons a
// record, one at each node, however the sources' records interleave.
//
// `Before(a, b)` says whether source a's record comes before source b's; a source at its
// end is never asked of, and loses to every other (`Ended(a)`).
class LoserTree {
 public:
  static constexpr std::size_t kNone = ~std::size_t{0};

  // Plays every source in: each waits at the first node no one holds, and plays the one
  // that comes there after it.
  template <typename Before, typename Ended>
  void Build(std::size_t count, const Before& before, const Ended& ended) {
    nodes_.assign(count, kNone);
    for (std::size_t source = 0; source < count; ++source) {
      std::size_t winner = source;
      std::size_t node = (source + count) / 2;
      while (node > 0 && nodes_[node] != kNone) {
        if (Loses(winner, nodes_[node], before, ended)) std::swap(winner, nodes_[node]);
        node /= 2;
      }
      nodes_[node] = winner;
    }
  }

  // The source whose record comes first; kNone when there is none.
  std::size_t winner() const noexcept { return nodes_.empty() ? kNone : nodes_[0]; }

  // After the winner moved on (or came to its end): the next winner found.
  template <typename Before, typename Ended>
  void Replay(const Before& before, const Ended& ended) {
    const std::size_t count = nodes_.size();
    std::size_t winner = nodes_[0];
    for (std::size_t node = (winner + count) / 2; node > 0; node /= 2) {
      if (Loses(winner, nodes_[node], before, ended)) std::swap(winner, nodes_[node]);
    }
    nodes_[0] = winner;
  }

 private:
  template <typename Before, typename Ended>
  static bool Loses(std::size_t a, std::size_t b, const Before& before, const Ended& ended) {
    if (ended(a)) return !ended(b);
    if (ended(b)) return false;
    return before(b, a);
  }

  std::vector<std::size_t> nodes_;
};

}  // namespace vorn
