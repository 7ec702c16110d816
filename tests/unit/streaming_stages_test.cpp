#include "convert/streaming_stage.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/entry_bytes.h"
#include "support/temp_dir.h"

namespace vorn {
namespace {

ListRecord Entry(int number) {
  ListRecord entry;
  const std::string bytes = testing::EntryBytes({.phone = "555-01" + std::to_string(10 + number)});
  std::copy(bytes.begin(), bytes.end(), entry.bytes.begin());
  return entry;
}

// What a sink behind the stages is handed: each entry with the input and the number its
// messages would name it by.
class Recorder final : public EntrySink {
 public:
  explicit Recorder(OutputFile& out) : EntrySink(out) {}
  void Write(const ListRecord& entry) override {
    const std::uint64_t number = Counted();
    written.push_back(input_name() + " " + std::to_string(number) + " " +
                      std::string(entry.Characters(kPhoneNumber).substr(0, 8)) +
                      (input_stamped() ? " stamped" : ""));
  }
  void InputIsRereadable(const InputFile* file) override { rereadable.push_back(file); }

  std::vector<std::string> written;
  std::vector<const InputFile*> rereadable;
};

// Leaves out every entry whose number in its input is even.
class LeavesOutEven final : public StreamingStage {
 public:
  bool MayLeaveOut() const override { return true; }
  bool Passes(const ListRecord&, const std::string&, std::uint64_t number) override {
    if (number % 2 == 1) return true;
    ++left_out_;
    return false;
  }
  std::vector<std::string> Told() const override {
    return {std::to_string(left_out_) + " even left out"};
  }

 private:
  int left_out_ = 0;
};

// Lets every entry on, and counts what it saw, named as its input numbers it.
class Witness final : public StreamingStage {
 public:
  explicit Witness(std::vector<std::string>& seen) : seen_(seen) {}
  bool MayLeaveOut() const override { return false; }
  bool Passes(const ListRecord&, const std::string& input, std::uint64_t number) override {
    seen_.push_back(input + " " + std::to_string(number));
    return true;
  }

 private:
  std::vector<std::string>& seen_;
};

class StreamingStagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteFile(dir_ / "list.bbs", testing::EntryBytes({}));
    file_ = std::make_unique<InputFile>(InputFile::Open((dir_ / "list.bbs").string()));
  }
  // Two inputs through `stages`: "a" of five entries, then "b" of three, stamped.
  void Run(StreamingStages& stages) {
    stages.BeginInput(a_, false);
    stages.InputIsRereadable(file_.get());
    for (int i = 1; i <= 5; ++i) stages.Write(Entry(i));
    stages.BeginInput(b_, true);
    stages.InputIsRereadable(file_.get());
    for (int i = 1; i <= 3; ++i) stages.Write(Entry(i));
  }

  testing::TempDir dir_;
  OutputFile out_{::open("/dev/null", O_WRONLY | O_CLOEXEC), "out"};
  Recorder recorder_{out_};
  std::unique_ptr<InputFile> file_;
  const std::string a_ = "a";
  const std::string b_ = "b";
};

// What comes after an entry left out is named by its own number in its input, by the next
// sink and by the stages after the one that left it out; an input is then no longer one to
// read again entry by entry, as the next sink's entries are not its entries one by one.
TEST_F(StreamingStagesTest, WhatIsLetOnKeepsItsNumberInItsInput) {
  std::vector<std::string> before;
  std::vector<std::string> after;
  std::vector<std::unique_ptr<StreamingStage>> list;
  list.push_back(std::make_unique<Witness>(before));
  list.push_back(std::make_unique<LeavesOutEven>());
  list.push_back(std::make_unique<Witness>(after));
  StreamingStages stages(list, recorder_);
  Run(stages);
  EXPECT_EQ(before,
            (std::vector<std::string>{"a 1", "a 2", "a 3", "a 4", "a 5", "b 1", "b 2", "b 3"}));
  EXPECT_EQ(after, (std::vector<std::string>{"a 1", "a 3", "a 5", "b 1", "b 3"}));
  EXPECT_EQ(recorder_.written,
            (std::vector<std::string>{"a 1 555-0111", "a 3 555-0113", "a 5 555-0115",
                                      "b 1 555-0111 stamped", "b 3 555-0113 stamped"}));
  EXPECT_EQ(recorder_.rereadable, (std::vector<const InputFile*>{nullptr, nullptr}));
  EXPECT_EQ(stages.Told(), (std::vector<std::string>{"3 even left out"}));
}

// Stages that leave nothing out hand each input on as it is: the next sink may read it
// again where it is.
TEST_F(StreamingStagesTest, StagesThatLeaveNothingOutHandTheInputOn) {
  std::vector<std::string> seen;
  std::vector<std::unique_ptr<StreamingStage>> list;
  list.push_back(std::make_unique<Witness>(seen));
  StreamingStages stages(list, recorder_);
  Run(stages);
  EXPECT_EQ(recorder_.written.size(), 8U);
  EXPECT_EQ(recorder_.written[4], "a 5 555-0115");
  EXPECT_EQ(recorder_.written[5], "b 1 555-0111 stamped");
  EXPECT_EQ(recorder_.rereadable, (std::vector<const InputFile*>{file_.get(), file_.get()}));
  EXPECT_TRUE(stages.Told().empty());
}

}  // namespace
}  // namespace vorn
