#include "convert/list_pair_reading.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "formats/recognition.h"
#include "platform/buffer_thread.h"
#include "platform/folder_walk.h"
#include "platform/numbered_error.h"

namespace vorn {

namespace {

// What ends the reading of the new list, on its thread, when the old one's failed: not a
// failure of its own, and never seen past that thread.
struct Stopped {};

// Where a list's entries go as it is read: into its side of the comparison. A reading
// that is to stop stops at its next entry.
class Gatherer {
 public:
  Gatherer(ListComparison& comparison, std::size_t side, const std::atomic<bool>* stop)
      : comparison_(comparison), side_(side), stop_(stop) {}
  // The comparison is told of the lists it reads again when it is made.
  void BeginInput(const std::string&, bool, bool) noexcept {}
  void InputIsRereadable(const InputFile*) noexcept {}
  void Write(const ListRecord& entry) {
    if (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) throw Stopped{};
    comparison_.Add(side_, entry);
  }
  void Flush() noexcept {}

 private:
  ListComparison& comparison_;
  std::size_t side_;
  const std::atomic<bool>* stop_;
};

void ReadInto(OpenedInput opened, std::size_t side, const ReadingRules& rules,
              ListComparison& comparison, const std::atomic<bool>* stop = nullptr) {
  Gatherer gatherer(comparison, side, stop);
  NoProgress unseen;
  ReadInput(opened, rules, gatherer, unseen);
}

// A list named on the command line, whose entries can be read again where they are.
const InputFile* Rereadable(const OpenedInput& opened) {
  return opened.format.format->entries_are_bytes && opened.file.rereadable_descriptor() >= 0
             ? &opened.file
             : nullptr;
}

// The new list opened before the old one is read, where that changes nothing of what the
// diff tells or reads: a regular file, to be read, that is a list without a doubt. Else
// nothing: it is opened in its turn, after the old list is read, and whatever opening it
// tells (a missing file, no format) comes then, as standard input's bytes are taken then,
// and a FIFO waits for its writer then.
std::optional<OpenedInput> OpenNewListEarly(const JobInput& input,
                                            const std::optional<FileIdentity>& output) {
  if (!InputFile::IsReadableRegularFile(input.name)) return std::nullopt;
  InputFile file = OpenInputFile(input);
  RefuseTheOutput(file, output);
  InputFormat format{};
  if (!FormatIsDecided(input.ordered, input.name, file, format) ||
      !format.format->entries_are_bytes || file.rereadable_descriptor() < 0) {
    return std::nullopt;
  }
  return OpenedInput{std::move(file), format};
}

// The warnings of the new list read beside the old one: each waits until the old one's
// are all told, then is told as it would have been (and raised, in --strict, from the
// new list's thread). Once the old list's reading failed, the new one's stops at the first.
class WarningsAfter final : public Warnings {
 public:
  explicit WarningsAfter(Warnings& warnings) : warnings_(warnings) {}

  void Warn(Loss loss, std::string_view subject, std::uint64_t entry, std::string_view field,
            std::string_view detail) override {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return open_ || stopped_; });
      if (stopped_) throw Stopped{};
    }
    warnings_.Warn(loss, subject, entry, field, detail);
  }
  void Open() { Set(open_); }
  void Stop() { Set(stopped_); }

 private:
  void Set(bool& flag) {
    {
      const std::lock_guard lock(mutex_);
      flag = true;
    }
    changed_.notify_all();
  }

  Warnings& warnings_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  bool stopped_ = false;
};

// Both lists at once: the new one on a thread of its own, the old one on the caller's.
// Without a thread to be had, one after the other.
void ReadSideBySide(OpenedInput old_list, OpenedInput new_list, const ReadingRules& rules,
                    ListComparison& comparison) {
  WarningsAfter after(rules.warnings);
  const ReadingRules rules_after{rules.stamp, rules.encoding, after, rules.formula_guard};
  std::atomic<bool> stop{false};
  std::exception_ptr failure;
  const auto read_new = [&] {
    // The failure is the caller's to raise: it is carried to its thread, not handled here.
    try {
      ReadInto(std::move(new_list), ListComparison::kNew, rules_after, comparison, &stop);
    } catch (const Stopped&) {
    } catch (...) {
      failure = std::current_exception();
    }
  };
  struct JoinedAtTheEnd {
    std::thread thread;
    std::atomic<bool>& stop;
    WarningsAfter& after;
    // Reached with the thread still reading only when the old list's reading failed.
    ~JoinedAtTheEnd() {
      if (!thread.joinable()) return;
      stop = true;
      after.Stop();
      thread.join();
    }
  } reader{{}, stop, after};
  const bool beside = StartThreadOfTheProgram(reader.thread, read_new);
  ReadInto(std::move(old_list), ListComparison::kOld, rules, comparison);
  comparison.EndOld();
  after.Open();
  if (beside) {
    reader.thread.join();
  } else {
    read_new();
  }
  if (failure) std::rethrow_exception(failure);
}

// `list` opened, its format decided (see OpenInput). A folder is refused as any input's open
// refuses it, with advice that fits a job of two lists: the pattern of its files, which a
// conversion's refusal offers, would name more of them than --diff takes.
OpenedInput OpenList(const JobInput& list, const std::optional<FileIdentity>& output) {
  if (const std::optional<NamedEntry> named = list.name == "-" ? std::nullopt : LookAt(list.name);
      named && named->kind == EntryKind::kFolder) {
    std::string folder = list.name;
    while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
    RaiseError(NumberedError(ErrorForErrno(EISDIR, FileAction::kOpenInput), EISDIR, list.name,
                             "a folder, not a file: --diff compares two lists, so name one of "
                             "the files in it, as " +
                                 (folder == "/" ? std::string() : folder) + "/NAME"));
  }
  return OpenInput(list, output);
}

}  // namespace

std::unique_ptr<ListComparison> ReadListPair(const JobInput& old_list, const JobInput& new_list,
                                             const EntryKey& key, Sameness sameness,
                                             const ReadingRules& rules,
                                             const std::optional<FileIdentity>& output) {
  OpenedInput old_opened = OpenList(old_list, output);
  // Two lists named on the command line are looked at side by side from the start: the new
  // one is opened first too, where that is safe.
  std::optional<OpenedInput> new_opened = key.FitsPrefix() && Rereadable(old_opened) != nullptr
                                              ? OpenNewListEarly(new_list, output)
                                              : std::nullopt;
  auto comparison = std::make_unique<ListComparison>(
      key, sameness, Rereadable(old_opened), new_opened ? Rereadable(*new_opened) : nullptr);
  if (comparison->SidesAtOnce()) {
    ReadSideBySide(std::move(old_opened), std::move(*new_opened), rules, *comparison);
    return comparison;
  }
  ReadInto(std::move(old_opened), ListComparison::kOld, rules, *comparison);
  comparison->EndOld();
  if (!new_opened) new_opened.emplace(OpenList(new_list, output));
  ReadInto(std::move(*new_opened), ListComparison::kNew, rules, *comparison);
  return comparison;
}

}  // namespace vorn
