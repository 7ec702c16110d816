#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "curate/spill_file.h"

namespace vorn {

// Places of entries (counts of the entries before them) gathered in any order, then taken
// back in ascending order, in bounded memory: they are gathered up to a bound, and each such
// run, when more come, is sorted and spilled to a SpillFile; the runs are merged as they are
// taken. What the search for doubles drops, found in the order of the key, to be passed
// over as the entries are read back in the order they came.
class PlaceSet {
 public:
  explicit PlaceSet(std::size_t memory);

  void Add(std::uint64_t place) {
    if (gathered_.size() == gathered_.capacity()) MakeRoom();
    gathered_.push_back(place);
  }
  std::uint64_t size() const noexcept { return added_ + gathered_.size(); }

  // After the last Add: the smallest place not yet taken, taken; false when none is left.
  bool Take(std::uint64_t& place);

 private:
  static constexpr std::size_t kBufferedPlaces = 4096;

  struct Reader {
    std::unique_ptr<std::uint64_t[]> buffer;
    std::size_t buffered = 0;
    std::size_t at = 0;
    std::uint64_t next_offset = 0;
    std::uint64_t left = 0;
  };

  void MakeRoom();
  void Seal();
  // The reader's next place, or false at the end of its run.
  bool Head(Reader& reader, std::uint64_t& place);

  std::size_t capacity_;
  std::vector<std::uint64_t> gathered_;
  std::uint64_t added_ = 0;  // places spilled
  bool sealed_ = false;
  std::size_t next_gathered_ = 0;
  std::unique_ptr<SpillFile> file_;
  std::vector<Reader> readers_;
};

}  // namespace vorn
