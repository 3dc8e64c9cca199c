// range-copy run as a user runs it: its exit status, what it prints, what it leaves.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/examples/ExampleTestSupport.h"

namespace {

struct TResult {
  int status = -1;
  std::string out, err;
};

class RangeCopyProgramTest : public ::testing::Test {
protected:
  // Runs the program with the arguments (each already safe for the shell) in the scratch
  // directory's environment.
  TResult Run(const std::string& arguments, const std::string& environment = "") {
    const std::string command =
        environment + " " RANGE_COPY " " + arguments + " >" + (dir / "out.txt") + " 2>" + (dir / "err.txt");
    const int raw = std::system(command.c_str());
    TResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = ReadFile(dir / "out.txt");
    result.err = ReadFile(dir / "err.txt");
    ::unlink((dir / "out.txt").c_str());
    ::unlink((dir / "err.txt").c_str());
    return result;
  }
  TScratchDir dir;
};

TEST_F(RangeCopyProgramTest, CopiesAndPrintsASummary) {
  const std::string bytes = PatternBytes(300'001, 11);
  WriteFile(dir / "source", bytes);
  const TResult r = Run("--no-window --ranges 3 " + dir / "source" + " " + dir / "copy");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(
      r.out.rfind("copied " + dir / "source" + " to " + dir / "copy" + ": 300001 bytes in 3 ranges, ", 0), 0u)
      << r.out;
  EXPECT_NE(r.out.find("  range 1 of 3: 100000 bytes from byte 0, 100000 copied, 100000 checked, done\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  range 3 of 3: 100001 bytes from byte 200000, 100001 copied, 100001 checked, done\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(ReadFile(dir / "copy") == bytes);
}

TEST_F(RangeCopyProgramTest, RangesDefaultToTheCores) {
  WriteFile(dir / "source", PatternBytes(100'000, 12));
  const TResult r = Run("--no-window " + dir / "source" + " " + dir / "copy");
  ASSERT_EQ(r.status, 0) << r.err;
  const unsigned cores = std::thread::hardware_concurrency();
  const std::string ranges = cores == 1 ? "1 range," : std::to_string(cores) + " ranges,";
  EXPECT_NE(r.out.find(ranges), std::string::npos) << r.out;
}

TEST_F(RangeCopyProgramTest, ForceReplacesAnExistingTarget) {
  WriteFile(dir / "source", PatternBytes(1000, 13));
  WriteFile(dir / "copy", "old");
  const TResult refused = Run("--no-window " + dir / "source" + " " + dir / "copy");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "range-copy: " + dir / "copy" + " exists; use --force to replace it\n");
  EXPECT_EQ(ReadFile(dir / "copy"), "old");
  const TResult forced = Run("--no-window --force " + dir / "source" + " " + dir / "copy");
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(ReadFile(dir / "copy"), PatternBytes(1000, 13));
}

#if RANGE_COPY_WITH_WINDOW
// The window, offscreen: the copy is made, a picture of the window is saved and the window
// closes itself at the end.
TEST_F(RangeCopyProgramTest, WindowOffscreen) {
  const std::string bytes = PatternBytes(2'000'001, 14);
  WriteFile(dir / "source", bytes);
  const TResult r =
      Run("--ranges 3 --screenshot " + dir / "shot.png" + " " + dir / "source" + " " + dir / "copy",
          "QT_QPA_PLATFORM=offscreen");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ReadFile(dir / "copy") == bytes);
  EXPECT_EQ(ReadFile(dir / "shot.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"copy", "shot.png", "source"}));
}

TEST_F(RangeCopyProgramTest, WindowWithoutADisplaySaysSo) {
  WriteFile(dir / "source", "bytes");
  const TResult r =
      Run(dir / "source" + " " + dir / "copy", "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "range-copy: there is no display to show the window on (DISPLAY and WAYLAND_DISPLAY are "
            "unset); use --no-window\n");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"source"});
}
#endif

struct TBadLineCase {
  std::string name;
  std::string arguments;  // {dir} stands for the scratch directory
  int status;
  std::string firstLine;  // of the error output
};
void PrintTo(const TBadLineCase& c, std::ostream* os) { *os << c.name; }

class RangeCopyBadLineTest : public RangeCopyProgramTest,
                             public ::testing::WithParamInterface<TBadLineCase> {};

TEST_P(RangeCopyBadLineTest, SaysWhatIsWrongAndCopiesNothing) {
  const TBadLineCase& c = GetParam();
  WriteFile(dir / "source", "bytes");
  std::string arguments = c.arguments, expected = c.firstLine;
  for (std::string* s : {&arguments, &expected})
    for (std::size_t at; (at = s->find("{dir}")) != std::string::npos;) s->replace(at, 5, dir.Path());
  const TResult r = Run(arguments);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), expected);
  if (c.status == 2) {
    EXPECT_NE(r.err.find("usage: range-copy"), std::string::npos);
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"source"});
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, RangeCopyBadLineTest,
    ::testing::Values(
        TBadLineCase{"NoOperands", "--no-window", 2, "range-copy: give a SOURCE and a TARGET"},
        TBadLineCase{"ThreeOperands", "--no-window a b c", 2, "range-copy: give only a SOURCE and a TARGET"},
        TBadLineCase{"ZeroRanges", "--no-window --ranges 0 {dir}/source {dir}/copy", 2,
                     "range-copy: --ranges takes a whole number from 1 to 256, not \"0\""},
        TBadLineCase{"RangesNotANumber", "--no-window --ranges=4x {dir}/source {dir}/copy", 2,
                     "range-copy: --ranges takes a whole number from 1 to 256, not \"4x\""},
        TBadLineCase{"RangesMissing", "--no-window {dir}/source {dir}/copy --ranges", 2,
                     "range-copy: --ranges needs a value"},
        TBadLineCase{"UnknownOption", "--no-window --fast {dir}/source {dir}/copy", 2,
                     "range-copy: unknown option --fast"},
        TBadLineCase{"ScreenshotWithoutWindow", "--no-window --screenshot x.png {dir}/source {dir}/copy", 2,
                     "range-copy: --screenshot needs the window"},
        TBadLineCase{"MissingSource", "--no-window {dir}/missing {dir}/copy", 1,
                     "range-copy: cannot open {dir}/missing: No such file or directory"}),
    [](const auto& param) { return param.param.name; });

}  // namespace
