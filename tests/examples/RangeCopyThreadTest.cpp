// range-copy's engine: copies of a table of sizes compared byte for byte, the refusals
// before a copy starts, and failing reads, each leaving no target and the right statuses.
// Its workers are threads: CI runs these tests under ThreadSanitizer too.
#include "examples/range-copy/RangeCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/examples/ExampleTestSupport.h"

using namespace ky;

namespace {

using rangecopy::TCopyError;
using rangecopy::TCopyRequest;
using rangecopy::TRangeCopy;

struct TRun {
  rangecopy::TCopyOutcome outcome = rangecopy::coRunning;
  std::vector<TkyResourceStatus> statuses;
  std::vector<std::int64_t> processed;
  std::vector<std::string> errors;
  std::string copyError;
};

class RangeCopyTest : public ::testing::Test {
protected:
  TCopyRequest Request(int ranges, std::size_t buffer = 1 << 20) {
    TCopyRequest request;
    request.Source = dir / "source";
    request.Target = dir / "target";
    request.Ranges = ranges;
    request.BufferSize = buffer;
    return request;
  }

  // Runs a copy to its end, draining its feed as a window would.
  TRun Run(const TCopyRequest& request, TRangeCopy** running = nullptr) {
    TkyResourceStateList list;
    TRangeCopy copy(request, list);
    if (running) *running = &copy;
    copy.Start();
    while (!copy.WorkersDone()) {
      copy.Feed().Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    TRun run;
    run.outcome = copy.Finish();
    EXPECT_EQ(copy.Feed().Drain(), 0) << "Finish left changes in the feed";
    EXPECT_FALSE(copy.Feed().Detached());
    for (int i = 0; i < list.Count(); ++i) {
      run.statuses.push_back(list.Items(i)->Status());
      run.processed.push_back(list.Items(i)->Processed());
      run.errors.push_back(copy.RangeError(i));
    }
    run.copyError = copy.CopyError();
    if (running) *running = nullptr;
    return run;
  }

  TScratchDir dir;
};

struct TSizeCase {
  std::string name;
  std::int64_t size;
  int ranges;
  std::size_t buffer;
  int parts;  // the ranges the copy makes of it
};
void PrintTo(const TSizeCase& c, std::ostream* os) { *os << c.name; }

class RangeCopySizeTest : public RangeCopyTest, public ::testing::WithParamInterface<TSizeCase> {};

TEST_P(RangeCopySizeTest, CopiesEveryByte) {
  const TSizeCase& c = GetParam();
  const std::string bytes = PatternBytes(c.size, 7);
  WriteFile(dir / "source", bytes);
  ASSERT_EQ(::chmod((dir / "source").c_str(), 0640), 0);

  const TRun run = Run(Request(c.ranges, c.buffer));

  ASSERT_EQ(run.outcome, rangecopy::coCopied) << run.copyError;
  EXPECT_TRUE(ReadFile(dir / "target") == bytes) << "the copy differs";
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"source", "target"})) << "something was left beside it";
  struct stat st {};
  ASSERT_EQ(::stat((dir / "target").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(static_cast<int>(run.statuses.size()), c.parts);
  std::int64_t total = 0;
  for (int i = 0; i < c.parts; ++i) {
    EXPECT_EQ(run.statuses[static_cast<std::size_t>(i)], rsSuccess) << "range " << i;
    total += run.processed[static_cast<std::size_t>(i)];
  }
  EXPECT_EQ(total, c.size);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RangeCopySizeTest,
                         ::testing::Values(TSizeCase{"Empty", 0, 4, 1 << 20, 1},
                                           TSizeCase{"OneByte", 1, 4, 1 << 20, 1},
                                           TSizeCase{"FewerBytesThanRanges", 3, 8, 1 << 20, 3},
                                           TSizeCase{"OneRange", 100'000, 1, 1 << 20, 1},
                                           TSizeCase{"NotDivisibleByTheRanges", 1'000'003, 4, 65'536, 4},
                                           TSizeCase{"LargerThanTheBuffers", (1 << 20) + 7, 3, 4096, 3}),
                         [](const auto& param) { return param.param.name; });

TEST_F(RangeCopyTest, LeavesAnExistingTargetUnlessForced) {
  WriteFile(dir / "source", PatternBytes(5000, 1));
  WriteFile(dir / "target", "keep me");
  TkyResourceStateList list;
  try {
    TRangeCopy copy(Request(2), list);
    ADD_FAILURE() << "the copy started over an existing target";
  } catch (const TCopyError& e) {
    EXPECT_EQ(std::string(e.what()), dir / "target" + " exists; use --force to replace it");
  }
  EXPECT_EQ(ReadFile(dir / "target"), "keep me");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"source", "target"}));
  EXPECT_EQ(list.Count(), 0);

  TCopyRequest forced = Request(2);
  forced.Force = true;
  ASSERT_EQ(Run(forced).outcome, rangecopy::coCopied);
  EXPECT_EQ(ReadFile(dir / "target"), PatternBytes(5000, 1));
}

struct TRefusalCase {
  std::string name;
  std::string source, target;  // names in the scratch directory
  bool force;
  std::string message;  // the error, with {dir} for the scratch directory
};
void PrintTo(const TRefusalCase& c, std::ostream* os) { *os << c.name; }

class RangeCopyRefusalTest : public RangeCopyTest, public ::testing::WithParamInterface<TRefusalCase> {};

TEST_P(RangeCopyRefusalTest, RefusesBeforeCopyingAndLeavesNothing) {
  const TRefusalCase& c = GetParam();
  WriteFile(dir / "file", "some bytes");
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
  const std::vector<std::string> before = dir.Names();
  TCopyRequest request = Request(4);
  request.Source = dir / c.source;
  request.Target = dir / c.target;
  request.Force = c.force;
  std::string expected = c.message;
  for (std::size_t at; (at = expected.find("{dir}")) != std::string::npos;)
    expected.replace(at, 5, dir.Path());

  TkyResourceStateList list;
  try {
    TRangeCopy copy(request, list);
    ADD_FAILURE() << "the copy started";
  } catch (const TCopyError& e) {
    EXPECT_EQ(std::string(e.what()), expected);
  }
  EXPECT_EQ(dir.Names(), before);
  EXPECT_EQ(ReadFile(dir / "file"), "some bytes");
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RangeCopyRefusalTest,
    ::testing::Values(
        TRefusalCase{"MissingSource", "missing", "new", false,
                     "cannot open {dir}/missing: No such file or directory"},
        TRefusalCase{"SourceIsAFolder", "folder", "new", false, "{dir}/folder is not a regular file"},
        TRefusalCase{"TargetIsAFolder", "file", "folder", true,
                     "{dir}/folder is a directory; give the path of the new file"},
        TRefusalCase{"TargetIsTheSource", "file", "file", true, "{dir}/file is the source itself"},
        TRefusalCase{"TargetFolderMissing", "file", "nowhere/new", false,
                     "cannot create a temporary file in {dir}/nowhere: No such file or directory"}),
    [](const auto& param) { return param.param.name; });

TEST_F(RangeCopyTest, UnreadableSourceIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  WriteFile(dir / "source", "secret");
  ASSERT_EQ(::chmod((dir / "source").c_str(), 0), 0);
  TkyResourceStateList list;
  EXPECT_THROW(TRangeCopy(Request(2), list), TCopyError);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"source"});
}

// Every range that did not fail itself ends stopped, and nothing is left but the source.
void ExpectFailedWithNothingLeft(const TRun& run, const TScratchDir& dir, const std::string& errorPart) {
  EXPECT_EQ(run.outcome, rangecopy::coFailed);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"source"});
  int failed = 0;
  for (std::size_t i = 0; i < run.statuses.size(); ++i) {
    if (run.statuses[i] == rsFailed) {
      ++failed;
      EXPECT_NE(run.errors[i].find(errorPart), std::string::npos) << "range " << i << ": " << run.errors[i];
    } else {
      EXPECT_EQ(run.statuses[i], rsTerminated) << "range " << i;
      EXPECT_EQ(run.errors[i], "") << "range " << i;
    }
  }
  EXPECT_GE(failed, 1);
}

TEST_F(RangeCopyTest, ReadErrorFailsItsRangeAndStopsTheOthers) {
  WriteFile(dir / "source", PatternBytes(400'000, 3));
  TCopyRequest request = Request(4, 4096);
  // The second range (bytes 100000 to 199999) cannot be read past its middle.
  request.ReadAt = [](int fd, void* buffer, std::size_t size, off_t offset) -> ssize_t {
    if (offset >= 150'000 && offset < 200'000) {
      errno = EIO;
      return -1;
    }
    return ::pread(fd, buffer, size, offset);
  };
  const TRun run = Run(request);
  ExpectFailedWithNothingLeft(run, dir, "Input/output error");
  EXPECT_EQ(run.statuses[1], rsFailed);
  EXPECT_NE(run.errors[1].find("cannot read " + dir / "source" + " at byte 1"), std::string::npos)
      << run.errors[1];
}

TEST_F(RangeCopyTest, SourceThatEndsEarly) {
  WriteFile(dir / "source", PatternBytes(400'000, 4));
  TCopyRequest request = Request(4, 4096);
  // The file loses its second half once the copy has begun.
  const std::string path = dir / "source";
  auto truncated = std::make_shared<std::atomic<bool>>(false);
  request.ReadAt = [path, truncated](int fd, void* buffer, std::size_t size, off_t offset) -> ssize_t {
    if (!truncated->exchange(true) && ::truncate(path.c_str(), 200'000) != 0) return -1;
    return ::pread(fd, buffer, size, offset);
  };
  const TRun run = Run(request);
  ExpectFailedWithNothingLeft(run, dir, "ended at byte");
  // The first half is still there: its ranges were stopped, not failed.
  EXPECT_EQ(run.statuses[0], rsTerminated);
  EXPECT_EQ(run.statuses[1], rsTerminated);
}

TEST_F(RangeCopyTest, ShortAndInterruptedReadsStillCopyEveryByte) {
  const std::string bytes = PatternBytes(50'001, 5);
  WriteFile(dir / "source", bytes);
  TCopyRequest request = Request(3, 4096);
  auto calls = std::make_shared<std::atomic<int>>(0);
  request.ReadAt = [calls](int fd, void* buffer, std::size_t size, off_t offset) -> ssize_t {
    if (calls->fetch_add(1) % 5 == 0) {
      errno = EINTR;
      return -1;
    }
    return ::pread(fd, buffer, size < 777 ? size : 777, offset);
  };
  const TRun run = Run(request);
  ASSERT_EQ(run.outcome, rangecopy::coCopied) << run.copyError;
  EXPECT_TRUE(ReadFile(dir / "target") == bytes);
}

// A source that gives one wrong byte once (the last of the first piece of one range, the
// first time that piece is read): the copy writes it, the read-back check reads the true one.
// Every range is checked, the last one too, and the difference is named at its byte.
struct TFlakyRangeCase {
  std::string name;
  int range;  // of four ranges of 100000 bytes
};
void PrintTo(const TFlakyRangeCase& c, std::ostream* os) { *os << c.name; }

class RangeCopyCheckTest : public RangeCopyTest, public ::testing::WithParamInterface<TFlakyRangeCase> {};

TEST_P(RangeCopyCheckTest, AByteReadWrongOnceFailsItsRange) {
  const int k = GetParam().range;
  WriteFile(dir / "source", PatternBytes(400'000, 9));
  TCopyRequest request = Request(4, 4096);
  const off_t start = static_cast<off_t>(k) * 100'000;
  auto misread = std::make_shared<std::atomic<bool>>(false);
  request.ReadAt = [start, misread](int fd, void* buffer, std::size_t size, off_t offset) -> ssize_t {
    const ssize_t n = ::pread(fd, buffer, size, offset);
    if (n > 0 && offset == start && !misread->exchange(true)) static_cast<char*>(buffer)[n - 1] ^= 0x5A;
    return n;
  };
  const TRun run = Run(request);
  EXPECT_EQ(run.outcome, rangecopy::coFailed);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"source"});
  ASSERT_EQ(run.statuses.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    const auto index = static_cast<std::size_t>(i);
    if (i == k) {
      EXPECT_EQ(run.statuses[index], rsFailed);
      EXPECT_EQ(run.errors[index],
                "the copy differs from " + dir / "source" + " at byte " + std::to_string(start + 4095));
    } else {
      EXPECT_NE(run.statuses[index], rsFailed) << "range " << i << ": " << run.errors[index];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ranges, RangeCopyCheckTest,
                         ::testing::Values(TFlakyRangeCase{"First", 0}, TFlakyRangeCase{"Second", 1},
                                           TFlakyRangeCase{"Last", 3}),
                         [](const auto& p) { return p.param.name; });

TEST_F(RangeCopyTest, StoppedCopyLeavesNothing) {
  WriteFile(dir / "source", PatternBytes(300'000, 6));
  TCopyRequest request = Request(3, 4096);
  TRangeCopy* running = nullptr;
  request.ReadAt = [&running](int fd, void* buffer, std::size_t size, off_t offset) -> ssize_t {
    running->Stop();
    return ::pread(fd, buffer, size, offset);
  };
  const TRun run = Run(request, &running);
  EXPECT_EQ(run.outcome, rangecopy::coStopped);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"source"});
  for (std::size_t i = 0; i < run.statuses.size(); ++i)
    EXPECT_EQ(run.statuses[i], rsTerminated) << "range " << i;
}

TEST_F(RangeCopyTest, DestroyedWhileCopyingLeavesNothing) {
  WriteFile(dir / "source", PatternBytes(2'000'000, 8));
  {
    TkyResourceStateList list;
    TRangeCopy copy(Request(4, 4096), list);
    copy.Start();
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"source"});
}

}  // namespace
