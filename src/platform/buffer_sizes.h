#pragma once

#include <cstddef>

namespace vorn::buffer_sizes {

// The sizes of the program's buffers. A build for fuzzing makes them small, so that the
// edges between buffers and batches, which an input must be large to reach at full size,
// are crossed by inputs of a few hundred bytes, thousands of times a second; every record
// the writers make still fits an output buffer.
//
// It starts no thread of its own either: a thread costs more than the whole reading of a
// small input. Files are then read and written in line, and the lines a batch's workers
// would match are matched on the job's thread, with the same matchers.
#if defined(VORN_SMALL_BUFFERS)
inline constexpr bool kThreads = false;
inline constexpr std::size_t kInput = 512;
inline constexpr std::size_t kOutput = std::size_t{4} * 1024;
inline constexpr std::size_t kBatch = 1024;
inline constexpr std::size_t kMostMatched = 16;
#else
inline constexpr bool kThreads = true;
inline constexpr std::size_t kInput = std::size_t{64} * 1024;
inline constexpr std::size_t kOutput = std::size_t{256} * 1024;
inline constexpr std::size_t kBatch = std::size_t{128} * 1024;
inline constexpr std::size_t kMostMatched = 1024;
#endif

}  // namespace vorn::buffer_sizes
