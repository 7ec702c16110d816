#include "formats/csv/csv_sink.h"

namespace vorn {

template class TableSink<CsvDialect>;

std::unique_ptr<EntrySink> MakeCsvSink(const Writing& writing) {
  return std::make_unique<CsvSink>(writing.output, writing.warnings,
                                   TableSettings{.formula_guard = writing.formula_guard,
                                                 .lf_line_ends = writing.lf_line_ends,
                                                 .tell = writing.tell,
                                                 .with_source = writing.with_source});
}

}  // namespace vorn
