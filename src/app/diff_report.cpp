#include "app/diff_report.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/diff_reading.h"
#include "app/import_options.h"
#include "convert/conversion.h"
#include "formats/jsonl/jsonl_sink.h"
#include "platform/job_output.h"
#include "text/code_page.h"
#include "text/iso_date.h"
#include "text/json_string.h"
#include "text/message_text.h"

namespace vorn {

namespace {

constexpr int kWrongCommandLine = 2;

// A text field of an entry in UTF-8 as its length byte gives it.
std::string TextShown(const ListRecord& entry, Column column) {
  const std::string_view text = TextOf(entry, FieldOf(column));
  std::string shown;
  std::array<char, kLongestGlyph> glyph{};
  for (const char byte : text) shown.append(glyph.data(), PutGlyph(glyph.data(), byte));
  return shown;
}

std::string DateShown(const ListRecord& entry, Column column) {
  std::array<char, kIsoDateSize> date{};
  PutIsoDate(date.data(), entry.Stamp(DateOffsetOf(column)));
  return {date.data(), date.size()};
}

// The report for reading: a line an entry removed or added, a line an entry changed and
// one below it for each field that changed, then the counts.
class TextDifferences final : public ListDifferences {
 public:
  TextDifferences(OutputFile& out, const std::vector<std::string>& names)
      : out_(out), names_(names) {}

  void Removed(const SortedEntry& old_entry) override {
    out_.Append("- " + Entry(old_entry.entry) + " (" + Where(old_entry) + ")\n");
  }
  void Added(const SortedEntry& new_entry) override {
    out_.Append("+ " + Entry(new_entry.entry) + " (" + Where(new_entry) + ")\n");
  }
  void Changed(const SortedEntry& old_entry, const SortedEntry& new_entry,
               ChangedColumns columns) override {
    out_.Append("~ " + Entry(new_entry.entry) + " (" + Where(old_entry) + ", " + Where(new_entry) +
                ")\n");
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
  static std::string Entry(const ListRecord& entry) {
    return TextShown(entry, Column::kPhone) + " " + TextShown(entry, Column::kSystem);
  }
  std::string Where(const SortedEntry& sorted) const {
    return OneLine(names_[sorted.input]) + " entry " + std::to_string(sorted.number);
  }

  OutputFile& out_;
  const std::vector<std::string>& names_;
};

// The same as JSON Lines, for scripts: an object a difference, each entry as JSON Lines
// writes it, lossless.
class JsonDifferences final : public ListDifferences {
 public:
  JsonDifferences(OutputFile& out, const std::vector<std::string>& names, const EntryKey& key)
      : out_(out), names_(names), key_(key) {}

  void Removed(const SortedEntry& old_entry) override {
    Begin("removed", old_entry);
    Side("old", old_entry);
    out_.Append("}\n");
  }
  void Added(const SortedEntry& new_entry) override {
    Begin("added", new_entry);
    Side("new", new_entry);
    out_.Append("}\n");
  }
  void Changed(const SortedEntry& old_entry, const SortedEntry& new_entry,
               ChangedColumns columns) override {
    Begin("changed", new_entry);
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
  void Begin(const char* change, const SortedEntry& sorted) {
    out_.Append(std::string(R"({"change":")")
                    .append(change)
                    .append(R"(","key":)")
                    .append(JsonString(key_.Shown(sorted.entry))));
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

int RunDiff(const ModernOptions& options, ErrorStream& err, Warnings& warnings,
            WritesBehind& behind) {
  std::string wrong;
  if (options.files.size() != 2) wrong = "--diff compares two lists: give OLD and NEW";
  if (options.output) wrong = "--diff writes its report to standard output, not to -o";
  if (options.to != nullptr && options.to->name != "jsonl") {
    wrong = "--diff writes its report as text, or with -t jsonl as JSON Lines";
  }
  std::optional<EntryKey> key =
      options.diff->empty() ? EntryKey::PhoneDigits() : EntryKey::Named(*options.diff);
  if (!key) wrong = "--diff names no key: '" + *options.diff + "'";
  const ImportOptions import = ImportOptionsOf(options, wrong);
  if (!wrong.empty()) {
    err.PrintQuietly("vorn: " + OneLine(wrong) + ". Try 'vorn --help'.");
    return kWrongCommandLine;
  }
  ImportStamp stamp(import.stamp, import.added_by);
  const std::vector<std::string> names = options.files;
  // Neither list is the file the report goes to: it would be written into while read.
  const std::unique_ptr<ListComparison> comparison =
      ReadLists(options, *key, stamp, warnings, StandardOutputReadBack());
  OutputFile out = OutputFile::StandardOutput(&behind);
  DiffCounts counts;
  if (options.to != nullptr) {
    JsonDifferences differences(out, names, *key);
    counts = comparison->Compare(differences);
  } else {
    TextDifferences differences(out, names);
    counts = comparison->Compare(differences);
    out.Append(std::to_string(counts.removed) + " removed, " + std::to_string(counts.added) +
               " added, " + std::to_string(counts.changed) + " changed, " +
               std::to_string(counts.same) + " the same\n");
  }
  out.Close();
  return counts.differ() ? 1 : 0;
}

}  // namespace vorn
