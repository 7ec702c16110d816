#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "text/entry_builder.h"
#include "text/line_batches.h"

namespace vorn {

// An object on a line read the quick way, when it is one as PutJsonObject writes them
// (json_object_writer.h), a line of JSON Lines or a JSON array's element: the nine members
// in their order, each a string without escapes, then perhaps "areas" with fields in
// column order. Gives false for any other line, which the full parser then reads
// from its start (the builder begun again); what it gives the builder is what the full
// parser would give it.
bool ReadWrittenLine(std::string_view line, EntryBuilder& builder);

// The same on a thread of its own, ahead of the job: true only when the line is one the
// writer writes and its entry is whole (builder.IsWhole()) with no date but of the quick
// kind, so that reading it in line would say nothing, raise nothing and read no clock.
// It raises nothing itself; any other line is to be read in line, from its start.
bool MatchWrittenLine(std::string_view line, EntryBuilder& builder) noexcept;

// What a worker makes entries of, for an input named `name`: each line (given with its
// line feed) from which `object_of` takes one of the writer's objects, such that
// MatchWrittenLine holds of it; `object_of` gives nothing for a line that cannot hold one.
using ObjectOfLine = std::string_view (*)(std::string_view line) noexcept;
std::unique_ptr<LineMatcher> MakeWrittenLineMatcher(const std::string& name,
                                                    ObjectOfLine object_of);

}  // namespace vorn
