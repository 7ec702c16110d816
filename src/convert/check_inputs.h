#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/folder_walk.h"
#include "platform/input_file.h"
#include "platform/job_output.h"

namespace vorn {

// What --check makes of a name it meets: one of the command line's, or one beneath a folder.
enum class CheckSubject : std::uint8_t {
  kFile,         // a file to judge: Open() opens it
  kOutput,       // where the verdicts go, the check's own (OutputDestination): not judged
  kSameFile,     // a file judged already, by this name or another: judged once
  kSameFolder,   // a folder walked already (given twice, or beneath another given): walked once
  kNotOpened,    // beneath a folder, a link, FIFO, device or socket: not followed, not opened
  kNotRead,      // a folder that could not be opened or listed, an entry not looked at
  kEmptyFolder,  // a folder given that holds no file, nor anything else to tell of
};

// A name met, and what is made of it.
struct CheckMet {
  std::string name;  // as given ("standard input" for -), or the path beneath a folder
  CheckSubject subject = CheckSubject::kFile;
  EntryKind kind = EntryKind::kFile;  // what it is, for kNotOpened and kNotRead
  std::string same_as;                // the name it was judged or walked by, for kSame*
  std::string link_target;            // what a link holds
  int error = 0;                      // the errno of kNotRead
};

// The inputs of a check, in their order, each folder among them walked (FolderWalk): every
// file and folder met once, by device and inode, under the first name it is met by, so that a
// dump named twice or in pieces is judged once and a tree that holds itself (a bind mount) is
// walked once; standard input, which can be read on, every time.
//
// No input is where the verdicts go: an input that is one of the output's destinations is
// told as "the output" when it is the check's own (a > the shell had just emptied, so that
// what it holds is the check's own words, half written, or the file -o replaces once the
// check is done, which nothing writes into meanwhile), and is refused (55) otherwise, before
// anything is written: its bytes are a list of the user's, which the verdicts would be
// written into (standard error's file too, where what the check meets is told). A folder is
// walked beforehand for that only where there is such a destination.
class CheckInputs {
 public:
  CheckInputs(std::vector<std::string> names, std::vector<OutputDestination> destinations);
  ~CheckInputs();
  CheckInputs(const CheckInputs&) = delete;
  CheckInputs& operator=(const CheckInputs&) = delete;

  // The next name met into `met`; false after the last. Raises 55 for a file that is where the
  // verdicts go and held something, should it turn up only now (written meanwhile).
  bool Next(CheckMet& met);
  // The file of the kFile last met, opened for reading; its failures are the input's own.
  InputFile Open();
  // Raises 55, as Next() does, where `file` opened turns out to be where the verdicts go and
  // held something; whether it is the output that held nothing, not to be read.
  bool IsTheOutput(const InputFile& file) const;

 private:
  struct Walking {
    std::unique_ptr<FolderWalk> walk;
    std::size_t told = 0;  // what the walk has told of, beneath its folder
  };
  // What an entry whose identity is `identity` is made of, besides a file to judge.
  bool MetBefore(const FileIdentity& identity, const std::string& name, CheckMet& met);
  const OutputDestination* DestinationOf(const FileIdentity& identity) const noexcept;
  void RefuseDestinationsAmongThem() const;
  bool NextBeneath(CheckMet& met);

  std::vector<std::string> names_;
  std::vector<OutputDestination> destinations_;
  std::size_t next_ = 0;
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> met_;
  std::string folder_;  // the folder given that is walked, while it is
  Walking walking_;
  MetEntry entry_;  // the last met beneath it
  bool from_walk_ = false;
  std::string open_name_;  // the kFile last met, when given by name
};

}  // namespace vorn
