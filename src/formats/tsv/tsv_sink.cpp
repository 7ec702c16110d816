#include "formats/tsv/tsv_sink.h"

namespace vorn {

template class TableSink<TsvDialect>;

std::unique_ptr<EntrySink> MakeTsvSink(const Writing& writing) {
  return std::make_unique<TsvSink>(writing.output, writing.warnings,
                                   TableSettings{.formula_guard = writing.formula_guard,
                                                 .lf_line_ends = writing.lf_line_ends,
                                                 .tell = writing.tell,
                                                 .with_source = writing.with_source});
}

}  // namespace vorn
