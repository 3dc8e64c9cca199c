// range-copy's engine: copies of a table of sizes compared byte for byte, the refusals
// before a copy starts, and failing reads, each leaving no target and the right statuses.
// Its workers are threads: CI runs these tests under ThreadSanitizer too.
#include "examples/range-copy/RangeCopy.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/examples/ExampleTestSupport.h"
#if RANGE_COPY_READS_PROTOCOL
#include "apps/kyprogress/ProgressProtocol.h"
#endif
#if RANGE_COPY_PAINTS
#include "component/kyProgressBar.h"
#include "toolkit/graphics/Graphics.h"
#endif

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
  TkyResourceStatus commonStatus = rsUnknown;
  std::vector<std::int64_t> offsets, sizes, copied, checked;
  int splits = 0;
  bool unnamed = false;                   // the copy went into an unnamed file
  std::vector<std::string> namesAtStart;  // the folder at the first drain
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

  // Runs a copy to its end, draining its feed as a window would; watch sees the list after
  // every drain.
  TRun Run(const TCopyRequest& request, TRangeCopy** running = nullptr,
           const std::function<void(const TkyResourceStateList&)>& watch = {}) {
    TkyResourceStateList list;
    TRangeCopy copy(request, list);
    if (running) *running = &copy;
    copy.Start();
    TRun run;
    run.unnamed = copy.Unnamed();
    run.namesAtStart = dir.Names();
    while (!copy.WorkersDone()) {
      copy.Feed().Drain();
      if (watch) watch(list);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    run.outcome = copy.Finish();
    EXPECT_EQ(copy.Feed().Drain(), 0) << "Finish left changes in the feed";
    EXPECT_FALSE(copy.Feed().Detached());
    for (int i = 0; i < list.Count(); ++i) {
      run.statuses.push_back(list.Items(i)->Status());
      run.processed.push_back(list.Items(i)->Processed());
      run.errors.push_back(copy.RangeError(i));
      run.offsets.push_back(list.Items(i)->Offset());
      run.sizes.push_back(list.Items(i)->Size());
      run.copied.push_back(copy.Copied(i));
      run.checked.push_back(copy.Checked(i));
    }
    run.splits = copy.Splits();
    run.copyError = copy.CopyError();
    run.commonStatus = list.GetStatus();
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

// The ways bytes reach the target: the kernel's copy or reads and writes (through ReadAt),
// an unnamed file or a temporary name, with the check or without, over an old target or
// onto a new name, pieces that fit the ranges or not. Each gives the source's bytes and mode,
// every part done at its whole size, and, while it runs, no name beside the target but the
// temporary one where there is one.
struct TModeCase {
  std::string name;
  bool kernel, unnamed, verify, force;
  std::size_t chunk;
};
void PrintTo(const TModeCase& c, std::ostream* os) { *os << c.name; }

class RangeCopyModeTest : public RangeCopyTest, public ::testing::WithParamInterface<TModeCase> {};

TEST_P(RangeCopyModeTest, GivesTheSourcesBytesAndNothingElse) {
  const TModeCase& c = GetParam();
  const std::string bytes = PatternBytes(1'000'003, 21);
  WriteFile(dir / "source", bytes);
  ASSERT_EQ(::chmod((dir / "source").c_str(), 0604), 0);
  std::vector<std::string> before{"source"};
  if (c.force) {
    WriteFile(dir / "target", std::string(2'000'000, 'x'));
    before.push_back("target");
  }
  TCopyRequest request = Request(4, 65'536);
  request.ChunkSize = c.chunk;
  request.Verify = c.verify;
  request.Force = c.force;
  request.UnnamedTemporary = c.unnamed;
  if (!c.kernel)
    request.ReadAt = [](int fd, void* b, std::size_t n, off_t o) { return ::pread(fd, b, n, o); };

  const TRun run = Run(request);

  ASSERT_EQ(run.outcome, rangecopy::coCopied) << run.copyError;
  EXPECT_TRUE(ReadFile(dir / "target") == bytes) << "the copy differs";
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"source", "target"}));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "target").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  if (!c.unnamed) {
    EXPECT_FALSE(run.unnamed);
  }
  if (run.unnamed) {
    EXPECT_EQ(run.namesAtStart, before) << "an unnamed copy showed a name";
  } else {
    ASSERT_EQ(run.namesAtStart.size(), before.size() + 1);
    EXPECT_EQ(run.namesAtStart[0].rfind(".target.range-copy-", 0), 0u) << run.namesAtStart[0];
  }
  const std::int64_t sizes[] = {250'000, 250'000, 250'000, 250'003};
  ASSERT_EQ(run.statuses.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(run.statuses[i], rsSuccess) << "range " << i;
    EXPECT_EQ(run.processed[i], sizes[i]) << "range " << i;
  }
  EXPECT_EQ(run.commonStatus, rsSuccess);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, RangeCopyModeTest,
    ::testing::Values(TModeCase{"KernelCopyChecked", true, true, true, false, 8 << 20},
                      TModeCase{"KernelCopyUnchecked", true, true, false, false, 8 << 20},
                      TModeCase{"KernelCopyInSmallChunks", true, true, true, false, 4093},
                      TModeCase{"KernelCopyOverAnOldTarget", true, true, true, true, 8 << 20},
                      TModeCase{"ReadsAndWrites", false, true, true, false, 8 << 20},
                      TModeCase{"TemporaryName", true, false, true, false, 8 << 20},
                      TModeCase{"TemporaryNameUnchecked", false, false, false, false, 8 << 20},
                      TModeCase{"TemporaryNameOverAnOldTarget", true, false, true, true, 8 << 20}),
    [](const auto& param) { return param.param.name; });

// Each part is checked before it is done, and says so while it is: status rsUnknown with the
// copy's half of its amount. The check of each range waits here at its first read until the
// drain has seen that.
TEST_F(RangeCopyTest, EveryPartShowsItsCheckBeforeItIsDone) {
  WriteFile(dir / "source", PatternBytes(300'000, 22));
  struct TShared {
    std::atomic<int> firstReads[3] = {0, 0, 0};
    std::atomic<bool> seen[3] = {false, false, false};
  };
  auto shared = std::make_shared<TShared>();
  TCopyRequest request = Request(3, 4096);
  request.ReadAt = [shared](int fd, void* buffer, std::size_t size, off_t offset) -> ssize_t {
    const auto k = static_cast<std::size_t>(offset / 100'000);
    if (offset % 100'000 == 0 && k < 3 && shared->firstReads[k].fetch_add(1) == 1)
      for (int waited = 0; !shared->seen[k].load() && waited < 10'000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ::pread(fd, buffer, size, offset);
  };
  const TRun run = Run(request, nullptr, [shared](const TkyResourceStateList& list) {
    for (int i = 0; i < list.Count(); ++i)
      if (rangecopy::IsVerifying(*list.Items(i)) && list.Items(i)->Processed() == 50'000)
        shared->seen[static_cast<std::size_t>(i)].store(true);
  });
  ASSERT_EQ(run.outcome, rangecopy::coCopied) << run.copyError;
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(shared->seen[i].load()) << "range " << i << " was never seen verifying";
    EXPECT_EQ(run.statuses[i], rsSuccess);
    EXPECT_EQ(run.processed[i], 100'000);
  }
}

TEST_F(RangeCopyTest, WithoutTheCheckEveryByteIsReadOnceAndNoPartVerifies) {
  const std::string bytes = PatternBytes(200'001, 23);
  WriteFile(dir / "source", bytes);
  auto read = std::make_shared<std::atomic<std::int64_t>>(0);
  TCopyRequest request = Request(2, 4096);
  request.Verify = false;
  request.ReadAt = [read](int fd, void* buffer, std::size_t size, off_t offset) -> ssize_t {
    const ssize_t n = ::pread(fd, buffer, size, offset);
    if (n > 0) read->fetch_add(n);
    return n;
  };
  bool verified = false;
  const TRun run = Run(request, nullptr, [&verified](const TkyResourceStateList& list) {
    for (int i = 0; i < list.Count(); ++i) verified = verified || rangecopy::IsVerifying(*list.Items(i));
  });
  ASSERT_EQ(run.outcome, rangecopy::coCopied) << run.copyError;
  EXPECT_EQ(read->load(), 200'001);
  EXPECT_FALSE(verified);
  EXPECT_TRUE(ReadFile(dir / "target") == bytes);
}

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
  EXPECT_EQ(run.outcome, rangecopy::coFailed);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"source"});
  // A range past the new end finds it; a range of the first half, whose bytes are still
  // there, is stopped, or, done before that, finds the size changed.
  const std::string changed = path + " changed size during the copy, from 400000 to 200000 bytes";
  ASSERT_EQ(run.statuses.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    if (run.statuses[i] != rsFailed) {
      EXPECT_EQ(run.statuses[i], rsTerminated) << "range " << i;
    } else if (i < 2) {
      EXPECT_EQ(run.errors[i], changed) << "range " << i;
    } else {
      EXPECT_TRUE(run.errors[i] == changed || run.errors[i].find(" ended at byte ") != std::string::npos)
          << "range " << i << ": " << run.errors[i];
    }
  }
  EXPECT_GE(std::count(run.statuses.begin(), run.statuses.end(), rsFailed), 1);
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

// Stopped, or a target that appears while the copy runs: with an unnamed file or a
// temporary name, nothing of the copy is left, and a target that appeared stays as it came.
struct TEndCase {
  std::string name;
  bool unnamed;
  bool appears;  // false: stopped
};
void PrintTo(const TEndCase& c, std::ostream* os) { *os << c.name; }

class RangeCopyEndTest : public RangeCopyTest, public ::testing::WithParamInterface<TEndCase> {};

TEST_P(RangeCopyEndTest, LeavesNothingOfTheCopy) {
  const TEndCase& c = GetParam();
  WriteFile(dir / "source", PatternBytes(300'000, 6));
  TCopyRequest request = Request(3, 4096);
  request.UnnamedTemporary = c.unnamed;
  TRangeCopy* running = nullptr;
  auto once = std::make_shared<std::atomic<bool>>(false);
  const std::string target = dir / "target";
  request.ReadAt = [&running, once, target, &c](int fd, void* buffer, std::size_t size, off_t offset) {
    if (!c.appears)
      running->Stop();
    else if (!once->exchange(true))
      WriteFile(target, "came meanwhile");
    return ::pread(fd, buffer, size, offset);
  };
  const TRun run = Run(request, &running);
  if (c.appears) {
    EXPECT_EQ(run.outcome, rangecopy::coFailed);
    EXPECT_EQ(run.copyError, target + " appeared during the copy; use --force to replace it");
    EXPECT_EQ(run.commonStatus, rsTerminated);  // the parts that were not kept outrank it
    EXPECT_EQ(ReadFile(target), "came meanwhile");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"source", "target"}));
  } else {
    EXPECT_EQ(run.outcome, rangecopy::coStopped);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"source"});
  }
  for (std::size_t i = 0; i < run.statuses.size(); ++i)
    EXPECT_EQ(run.statuses[i], rsTerminated) << "range " << i;
}

INSTANTIATE_TEST_SUITE_P(Ends, RangeCopyEndTest,
                         ::testing::Values(TEndCase{"StoppedUnnamed", true, false},
                                           TEndCase{"StoppedWithATemporaryName", false, false},
                                           TEndCase{"TargetAppearsUnnamed", true, true},
                                           TEndCase{"TargetAppearsWithATemporaryName", false, true}),
                         [](const auto& param) { return param.param.name; });

// A source written to while it is copied, its size unchanged and every byte as it was: only
// its modification time tells. The range that ends first fails, the others stop, and the
// copy is not kept.
TEST_F(RangeCopyTest, SourceWrittenToDuringTheCopyIsNotKept) {
  const std::string bytes = PatternBytes(200'000, 24);
  WriteFile(dir / "source", bytes);
  const std::string path = dir / "source";
  const struct timespec longAgo[2] = {{946'684'800, 0}, {946'684'800, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), longAgo, 0), 0);
  auto once = std::make_shared<std::atomic<bool>>(false);
  TCopyRequest request = Request(2, 4096);
  request.ReadAt = [path, once, first = bytes[0]](int fd, void* buffer, std::size_t size, off_t offset) {
    if (!once->exchange(true)) {
      const int out = ::open(path.c_str(), O_WRONLY);
      if (out < 0 || ::pwrite(out, &first, 1, 0) != 1) return ssize_t{-1};
      ::close(out);
    }
    return ::pread(fd, buffer, size, offset);
  };
  const TRun run = Run(request);
  ExpectFailedWithNothingLeft(run, dir, path + " was written to during the copy");
  EXPECT_EQ(run.copyError, "");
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

// Work taken over: two ranges of 1 MiB, the second held at its first read. The first, once
// copied and checked, takes the second half of what the second has left (at a page
// boundary), copies and checks it, and shows it at its place on the bar while the second
// has still nothing; what is left then is under twice the minimum, so it stays. The
// victim's part ends where the split put it: every byte is copied and checked exactly once.
// Without splits the second range keeps all of its bytes.
struct TSplitCase {
  std::string name;
  bool split;
};
void PrintTo(const TSplitCase& c, std::ostream* os) { *os << c.name; }

class RangeCopySplitTest : public RangeCopyTest, public ::testing::WithParamInterface<TSplitCase> {};

TEST_P(RangeCopySplitTest, AWorkerThatIsDoneTakesOverHalfOfTheLargestRange) {
  const bool split = GetParam().split;
  constexpr std::int64_t kMiB = 1 << 20, kAt = 1'572'864;  // 1 MiB + 4096 + half of the rest, on a page
  const std::string bytes = PatternBytes(2 * kMiB, 25);
  WriteFile(dir / "source", bytes);
  auto released = std::make_shared<std::atomic<bool>>(false);
  TCopyRequest request = Request(2, 4096);
  request.Split = split;
  request.SplitMinimum = 300'000;
  request.ReadAt = [released](int fd, void* buffer, std::size_t size, off_t offset) -> ssize_t {
    if (offset >= kMiB && offset < kAt)
      for (int waited = 0; !released->load() && waited < 10'000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ::pread(fd, buffer, size, offset);
  };
#if RANGE_COPY_PAINTS
  // The bar as the window paints it, its parts' fills as the hook sees them.
  TkyProgressBar bar(nullptr);
  bar.SetDrawScheme(dsWindowsXP_3);
  std::vector<TRect> fills;
  bar.SetOnCustomDraw([&fills](TObject*, TkyProgressBarItemType type, TCanvas*, TRect rect, TColor, bool&) {
    if (type == gitProcessItem && rect.Right > rect.Left) fills.push_back(rect);
  });
  TSurface surface(400, 25);
  TCanvas canvas(&surface, {0, 0}, Rect(0, 0, 400, 25));
#endif
  bool painted = false;
  const TRun run = Run(request, nullptr, [&](const TkyResourceStateList& list) {
    if (released->load()) return;
    const bool ready = split ? list.Count() == 3 && list.Items(2)->Status() == rsSuccess
                             : list.Items(0)->Status() == rsSuccess;
    if (!ready) return;
    if (split) {
#if RANGE_COPY_PAINTS
      bar.DrawProgress(const_cast<TkyResourceStateList*>(&list), &canvas, Rect(0, 0, 400, 25));
#endif
      painted = true;
    }
    released->store(true);
  });

  ASSERT_EQ(run.outcome, rangecopy::coCopied) << run.copyError;
  EXPECT_TRUE(ReadFile(dir / "target") == bytes);
  const std::vector<std::int64_t> offsets =
      split ? std::vector<std::int64_t>{0, kMiB, kAt} : std::vector<std::int64_t>{0, kMiB};
  const std::vector<std::int64_t> sizes = split ? std::vector<std::int64_t>{kMiB, kAt - kMiB, 2 * kMiB - kAt}
                                                : std::vector<std::int64_t>{kMiB, kMiB};
  EXPECT_EQ(run.offsets, offsets);
  EXPECT_EQ(run.sizes, sizes);
  EXPECT_EQ(run.copied, sizes);
  EXPECT_EQ(run.checked, sizes);
  EXPECT_EQ(run.processed, sizes);
  EXPECT_EQ(run.splits, split ? 1 : 0);
  for (std::size_t i = 0; i < run.statuses.size(); ++i) EXPECT_EQ(run.statuses[i], rsSuccess) << "part " << i;
#if RANGE_COPY_PAINTS
  if (split) {
    ASSERT_TRUE(painted);
    // The first part fills the left half, the part split off the last quarter; between
    // them the second part, which has nothing yet, shows the trough.
    bool lastQuarter = false;
    for (const TRect& fill : fills) {
      EXPECT_FALSE(fill.Left < 295 && fill.Right > 205) << fill.Left << ".." << fill.Right;
      lastQuarter = lastQuarter || (fill.Left >= 295 && fill.Left <= 305 && fill.Right >= 390);
    }
    EXPECT_TRUE(lastQuarter) << "the part split off is not on the bar's last quarter";
  }
#else
  EXPECT_EQ(painted, split);
#endif
}

INSTANTIATE_TEST_SUITE_P(WorkTaking, RangeCopySplitTest,
                         ::testing::Values(TSplitCase{"Split", true}, TSplitCase{"NoSplit", false}),
                         [](const auto& param) { return param.param.name; });

// Many workers, half of them slow, splitting what the slow ones have left down to small
// pieces, each split while its victim copies: the parts tile the file, each is copied and
// checked exactly once, and the copy is the source's.
TEST_F(RangeCopyTest, ManySplitsTileTheFile) {
  constexpr std::int64_t kSize = 3'000'000;
  const std::string bytes = PatternBytes(kSize, 26);
  WriteFile(dir / "source", bytes);
  TCopyRequest request = Request(8, 4096);
  request.SplitMinimum = 4096;
  request.ReadAt = [](int fd, void* buffer, std::size_t size, off_t offset) -> ssize_t {
    if (offset >= kSize / 2) std::this_thread::sleep_for(std::chrono::microseconds(500));
    return ::pread(fd, buffer, size, offset);
  };
  const TRun run = Run(request);
  ASSERT_EQ(run.outcome, rangecopy::coCopied) << run.copyError;
  EXPECT_TRUE(ReadFile(dir / "target") == bytes);
  EXPECT_GE(run.splits, 1);
  std::vector<std::pair<std::int64_t, std::int64_t>> parts;
  for (std::size_t i = 0; i < run.offsets.size(); ++i) {
    parts.emplace_back(run.offsets[i], run.sizes[i]);
    EXPECT_EQ(run.statuses[i], rsSuccess) << "part " << i;
    EXPECT_EQ(run.copied[i], run.sizes[i]) << "part " << i;
    EXPECT_EQ(run.checked[i], run.sizes[i]) << "part " << i;
    EXPECT_EQ(run.processed[i], run.sizes[i]) << "part " << i;
  }
  std::sort(parts.begin(), parts.end());
  std::int64_t at = 0;
  for (const auto& [offset, size] : parts) {
    EXPECT_EQ(offset, at);
    at = offset + size;
  }
  EXPECT_EQ(at, kSize);
}

// The viewer's protocol: lines as the list changes, one line whatever a text holds, and a
// reader that goes away ends the writing without ending the program.
TEST(RangeCopyProtocol, WritesWhatChangedAndKeepsTextsOnOneLine) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  TkyResourceStateList list;
  list.InitItems(2, 10);
  rangecopy::TProgressWriter writer(ends[1], list);
  writer.Begin("copy a\nb\tc");
  list.SetProcessed(list.Items(0), 3);
  list.SetStatus(list.Items(0), rsProcess);
  writer.Update();
  writer.Update();  // nothing changed: nothing written
  list.SetStatus(list.Items(0), rsUnknown);
  list.SetStatus(list.Items(1), rsFailed);
  writer.Update();
  list.SetProcessed(list.Items(0), 4);  // checked on: still verifying
  writer.Update();
  ::close(ends[1]);
  std::string text;
  char chunk[256];
  for (ssize_t n; (n = ::read(ends[0], chunk, sizeof chunk)) > 0;)
    text.append(chunk, static_cast<std::size_t>(n));
  ::close(ends[0]);
  EXPECT_EQ(text,
            "title copy a b c\n"
            "part 0 5\n"
            "part 5 5\n"
            "status all process\n"
            "set 0 3\n"
            "status 0 process\n"
            "status 0 unknown verifying\n"
            "status 1 failed\n"
            "set 0 4\n"
            "status 0 unknown verifying\n");
  EXPECT_FALSE(writer.Failed());
}

// The text a writer for list has written to a pipe by the time act returns.
std::string WrittenBy(TkyResourceStateList& list,
                      const std::function<void(rangecopy::TProgressWriter&)>& act) {
  int ends[2];
  if (::pipe(ends) != 0) return "no pipe";
  rangecopy::TProgressWriter writer(ends[1], list);
  act(writer);
  ::close(ends[1]);
  std::string text;
  char chunk[256];
  for (ssize_t n; (n = ::read(ends[0], chunk, sizeof chunk)) > 0;)
    text.append(chunk, static_cast<std::size_t>(n));
  ::close(ends[0]);
  return text;
}

// Splits go out in the order the list made them, each cutting the part the reader holds by
// then; what a split moved to the new half, and its status, are not sent again.
TEST(RangeCopyProtocol, SplitsCutThePartsTheReaderHolds) {
  TkyResourceStateList list;
  list.InitItems(2, 100);
  const std::string text = WrittenBy(list, [&](rangecopy::TProgressWriter& writer) {
    writer.Begin("copy");
    list.SetProcessed(list.Items(0), 30);
    list.SetStatus(list.Items(0), rsProcess);
    writer.Update();
    list.SplitPart(0, 20);  // [20, 50) takes 10 of the 30, unknown: as if being checked
    writer.Update();
    list.SplitPart(2, 15);  // [35, 50): the new half cut again
    list.SplitPart(0, 10);  // [10, 20) takes 10 more
    list.SplitPart(1, 30);  // [80, 100)
    list.SetProcessed(list.Items(5), 4);
    list.SetStatus(list.Items(5), rsProcess);
    writer.Update();
  });
  EXPECT_EQ(text,
            "title copy\n"
            "part 0 50\n"
            "part 50 50\n"
            "status all process\n"
            "set 0 30\n"
            "status 0 process\n"
            "split 0 20\n"
            "status 2 unknown verifying\n"
            "split 2 15\n"
            "split 0 10\n"
            "split 1 30\n"
            "status 4 unknown verifying\n"
            "set 5 4\n"
            "status 5 process\n");
}

// Parts appended to the list otherwise go out as they lie, in a gap or past the end.
TEST(RangeCopyProtocol, APartOutsideEveryPartIsAppendedAsItLies) {
  TkyResourceStateList list;
  list.InitItems(1, 10);
  const std::string text = WrittenBy(list, [&](rangecopy::TProgressWriter& writer) {
    writer.Begin("copy");
    TkyResourceStateItem* after = list.Add();
    after->SetOffset(10);
    after->SetSize(5);
    writer.Update();
  });
  EXPECT_EQ(text, "title copy\npart 0 10\nstatus all process\npart 10 5\n");
}

#if RANGE_COPY_READS_PROTOCOL
// What the viewer reads of a copy with splits is the copy's own list: the same parts at the
// same indices, amounts and statuses.
TEST_F(RangeCopyTest, TheViewerReadsTheCopysPartsFromItsProtocol) {
  constexpr std::int64_t kSize = 3'000'000;
  WriteFile(dir / "source", PatternBytes(kSize, 27));
  TCopyRequest request = Request(8, 4096);
  request.SplitMinimum = 4096;
  request.ReadAt = [](int fd, void* buffer, std::size_t size, off_t offset) -> ssize_t {
    if (offset >= kSize / 2) std::this_thread::sleep_for(std::chrono::microseconds(500));
    return ::pread(fd, buffer, size, offset);
  };
  const int fd = ::open((dir / "progress").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  TkyResourceStateList list;
  int splits = 0;
  {
    TRangeCopy copy(request, list);
    rangecopy::TProgressWriter writer(fd, list);
    writer.Begin("copy");
    copy.Start();
    while (!copy.WaitForWorkers(std::chrono::milliseconds(1)))
      if (copy.Feed().Drain() > 0) writer.Update();
    ASSERT_EQ(copy.Finish(), rangecopy::coCopied) << copy.CopyError();
    copy.Feed().Drain();
    writer.End(copy);
    EXPECT_FALSE(writer.Failed()) << writer.Error();
    splits = copy.Splits();
  }
  ::close(fd);
  ASSERT_GE(splits, 1);
  const std::string text = ReadFile(dir / "progress");
  EXPECT_NE(text.find("\nsplit "), std::string::npos);

  TkyResourceStateList read;
  TkyProtocolReader reader(&read);
  std::vector<std::string> errors;
  reader.SetOnError([&](const TkyProtocolError& e) { errors.push_back(e.Describe()); });
  reader.Feed(text);
  reader.Finish();
  EXPECT_EQ(errors, std::vector<std::string>{});
  EXPECT_TRUE(reader.DoneSeen());
  EXPECT_EQ(reader.ExitStatus(), 0) << reader.Outcome();
  ASSERT_EQ(read.Count(), list.Count());
  EXPECT_EQ(read.TotalSize(), list.TotalSize());
  for (int i = 0; i < list.Count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read.Items(i)->Offset(), list.Items(i)->Offset());
    EXPECT_EQ(read.Items(i)->Size(), list.Items(i)->Size());
    EXPECT_EQ(read.Items(i)->Processed(), list.Items(i)->Processed());
    EXPECT_EQ(read.Items(i)->Status(), list.Items(i)->Status());
  }
}
#endif

TEST(RangeCopyProtocol, AClosedPipeEndsTheWritingOnly) {
  ::signal(SIGPIPE, SIG_IGN);  // as the program does
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  TkyResourceStateList list;
  list.InitItems(1, 10);
  rangecopy::TProgressWriter writer(ends[1], list);
  writer.Begin("copy");
  EXPECT_TRUE(writer.Failed());
  EXPECT_EQ(writer.Error(), "Broken pipe");
  list.SetProcessed(list.Items(0), 3);
  writer.Update();  // and nothing more is tried
  ::close(ends[1]);
}

}  // namespace
