#include "app/diff_report.h"

#include <array>
#include <charconv>
#include <memory>
#include <string>
#include <vector>

#include "app/import_options.h"
#include "convert/input_reading.h"
#include "convert/list_pair_reading.h"
#include "platform/job_output.h"
#include "text/code_page.h"
#include "text/iso_date.h"
#include "text/json_object_writer.h"
#include "text/json_string.h"
#include "text/message_text.h"

namespace vorn {

namespace {

// A text field of an entry in UTF-8 as its length byte gives it, added to `out`.
void AppendText(std::string& out, const ListRecord& entry, Column column) {
  std::array<char, kLongestGlyph> glyph{};
  for (const char byte : TextOf(entry, FieldOf(column))) {
    out.append(glyph.data(), PutGlyph(glyph.data(), byte));
  }
}

// The same, or `empty` for a field of no text: a line's words each stand between blanks.
void AppendTextOr(std::string& out, const ListRecord& entry, Column column,
                  std::string_view empty) {
  if (TextOf(entry, FieldOf(column)).empty()) {
    out += empty;
  } else {
    AppendText(out, entry, column);
  }
}

std::string TextShown(const ListRecord& entry, Column column) {
  std::string shown;
  AppendText(shown, entry, column);
  return shown;
}

std::string DateShown(const ListRecord& entry, Column column) {
  std::array<char, kIsoDateSize> date{};
  PutIsoDate(date.data(), entry.Stamp(DateOffsetOf(column)));
  // The buffer is exactly one date long with no closing NUL, so the string is made from pointer
  // and size.
  return {date.data(), date.size()};
}

// The report for reading: a line an entry removed or added, a line an entry changed and
// one below it for each field that changed, then the counts. Each line is made in one
// buffer kept from line to line: a list that differs throughout is millions of them.
class TextDifferences final : public ListDifferences {
 public:
  TextDifferences(OutputFile& out, const std::vector<std::string>& names, const EntryKey& key)
      : out_(out), keyless_note_(" (" + key.name() + ": none)") {
    for (const std::string& name : names) names_.push_back(OneLine(name));
  }

  // An entry without a key says so: it pairs only with one alike, and is never changed.
  void Removed(const SortedEntry& old_entry, bool keyless) override {
    Line('-', old_entry, nullptr, keyless);
  }
  void Added(const SortedEntry& new_entry, bool keyless) override {
    Line('+', new_entry, nullptr, keyless);
  }
  void Changed(const SortedEntry& old_entry, const SortedEntry& new_entry,
               ChangedColumns columns) override {
    Line('~', new_entry, &old_entry, false);
    for (std::size_t i = 0; i < kColumnCount; ++i) {
      if (!columns[i]) continue;
      const auto column = static_cast<Column>(i);
      std::string line = "    " + std::string(NameOf(column)) + ": ";
      if (IsDate(column)) {
        line += DateShown(old_entry.entry, column) + " -> " + DateShown(new_entry.entry, column);
      } else if (TextOf(old_entry.entry, FieldOf(column)) ==
                 TextOf(new_entry.entry, FieldOf(column))) {
        line += "the same text, another length byte or area beyond it";
      } else {
        line += JsonString(TextShown(old_entry.entry, column)) + " -> " +
                JsonString(TextShown(new_entry.entry, column));
      }
      out_.Append(line + "\n");
    }
  }

 private:
  // "M PHONE SYSTEM (WHERE)", WHERE the old entry's and the new one's for a change.
  void Line(char mark, const SortedEntry& shown, const SortedEntry* old_entry, bool keyless) {
    line_.assign(1, mark);
    line_ += ' ';
    AppendTextOr(line_, shown.entry, Column::kPhone, "(no phone)");
    line_ += ' ';
    AppendTextOr(line_, shown.entry, Column::kSystem, "(no system)");
    line_ += " (";
    if (old_entry != nullptr) {
      AppendWhere(*old_entry);
      line_ += ", ";
    }
    AppendWhere(shown);
    line_ += ')';
    if (keyless) line_ += keyless_note_;
    line_ += '\n';
    out_.Append(line_);
  }
  void AppendWhere(const SortedEntry& sorted) {
    line_ += names_[sorted.input];
    line_ += " entry ";
    std::array<char, 24> number{};
    line_.append(number.data(),
                 std::to_chars(number.data(), number.data() + number.size(), sorted.number).ptr);
  }

  OutputFile& out_;
  std::vector<std::string> names_;  // each on one line, as messages show names
  std::string keyless_note_;
  std::string line_;
};

// The same as JSON Lines, for scripts: an object a difference, each entry as JSON Lines
// writes it, lossless.
class JsonDifferences final : public ListDifferences {
 public:
  JsonDifferences(OutputFile& out, const std::vector<std::string>& names, const EntryKey& key)
      : out_(out), names_(names), key_(key) {}

  void Removed(const SortedEntry& old_entry, bool keyless) override {
    Begin("removed", old_entry, keyless);
    Side("old", old_entry);
    out_.Append("}\n");
  }
  void Added(const SortedEntry& new_entry, bool keyless) override {
    Begin("added", new_entry, keyless);
    Side("new", new_entry);
    out_.Append("}\n");
  }
  void Changed(const SortedEntry& old_entry, const SortedEntry& new_entry,
               ChangedColumns columns) override {
    Begin("changed", new_entry, false);
    std::string fields = ",\"fields\":[";
    bool first = true;
    for (std::size_t i = 0; i < kColumnCount; ++i) {
      if (!columns[i]) continue;
      fields.append(first ? "" : ",").append(JsonString(kColumnNames[i]));
      first = false;
    }
    out_.Append(fields + "]");
    Side("old", old_entry);
    Side("new", new_entry);
    out_.Append("}\n");
  }

 private:
  void Begin(const char* change, const SortedEntry& sorted, bool keyless) {
    out_.Append(std::string(R"({"change":")")
                    .append(change)
                    .append(R"(","key":)")
                    .append(keyless ? "null" : JsonString(key_.Shown(sorted.entry))));
  }
  void Side(const char* side, const SortedEntry& sorted) {
    out_.Append(std::string(R"(,")")
                    .append(side)
                    .append(R"(":{"input":)")
                    .append(JsonString(names_[sorted.input]))
                    .append(R"(,"entry":)")
                    .append(std::to_string(sorted.number))
                    .append(R"(,"value":)"));
    char* const start = out_.Reserve(kLongestJsonObject);
    out_.Commit(static_cast<std::size_t>(PutJsonObject(start, sorted.entry) - start));
    out_.Append("}");
  }

  OutputFile& out_;
  const std::vector<std::string>& names_;
  const EntryKey& key_;
};

}  // namespace

int RunDiff(JobContext& job) {
  const ModernOptions& options = job.options;
  if (options.to != nullptr && options.to->name != "jsonl") {
    return job.Wrong("--diff writes its report as text, or with -t jsonl as JSON Lines");
  }
  const std::optional<EntryKey> key =
      options.diff->empty() ? EntryKey::PhoneDigits() : EntryKey::Named(*options.diff);
  if (!key) return job.Wrong("--diff names no key: '" + OneLine(*options.diff) + "'");
  std::string wrong;
  const ImportOptions import = ImportOptionsOf(options, wrong);
  if (!wrong.empty()) return job.Wrong(wrong);
  RefuseStandardErrorAmong(options.files);
  ModernMessages& messages = job.messages.emplace(job.err, options, std::nullopt);
  ImportStamp stamp(import.stamp, import.added_by);
  const ReadingRules rules{stamp, options.encoding, messages, options.formula_guard};
  const std::vector<std::string>& files = options.files;
  // Neither list is the file the report goes to: it would be written into while read.
  const std::unique_ptr<ListComparison> comparison = ReadListPair(
      {files[0], options.from}, {files[1], options.from}, *key,
      options.texts ? Sameness::kTexts : Sameness::kBytes, rules, StandardOutputReadBack());
  // The lists as every message names them: standard input by its name there, not "-".
  std::vector<std::string> names;
  names.reserve(files.size());
  for (const std::string& file : files) names.push_back(file == "-" ? "standard input" : file);
  OutputFile out = OutputFile::StandardOutput(&job.behind);
  DiffCounts counts;
  if (options.to != nullptr) {
    JsonDifferences differences(out, names, *key);
    counts = comparison->Compare(differences);
  } else {
    TextDifferences differences(out, names, *key);
    counts = comparison->Compare(differences);
    if (counts.repeated_keys > 0) {
      out.Append(std::to_string(counts.repeated_keys) +
                 (counts.repeated_keys == 1
                      ? " key that differs stands more than once in a list: its"
                      : " keys that differ stand more than once in a list: their") +
                 " entries paired like with like\n");
    }
    out.Append(std::to_string(counts.removed) + " removed, " + std::to_string(counts.added) +
               " added, " + std::to_string(counts.changed) + " changed, " +
               std::to_string(counts.same) + " the same\n");
  }
  out.Close();
  messages.Summarize(false);
  return counts.differ() ? 1 : 0;
}

}  // namespace vorn
