// range-copy run as a user runs it: its exit status, what it prints, what it leaves.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/examples/ExampleTestSupport.h"

namespace {

// A status of -1 means that the shell did not exit normally.
struct TResult {
  int status = -1;
  std::string out, err;
};

class RangeCopyProgramTest : public ::testing::Test {
protected:
  // Runs the program with the arguments (each already safe for the shell) in the scratch
  // directory's environment.
  TResult Run(const std::string& arguments, const std::string& environment = "") {
    // RANGE_COPY is a string literal, joined with its neighbours when compiled. The environment
    // stands before the program, so it can be an assignment such as QT_QPA_PLATFORM=offscreen or a
    // whole env command that starts the program.
    return RunShell(environment + " " RANGE_COPY " " + arguments);
  }
  // Runs a shell command, its output and errors caught.
  TResult RunShell(const std::string& line) {
    // The redirections bind to the last command of the line only, so a line of several commands
    // has to be grouped by braces or sh -c to have all its output caught. The paths are not
    // quoted: the scratch directory's path must hold nothing special to the shell.
    const std::string command = line + " >" + (dir / "out.txt") + " 2>" + (dir / "err.txt");
    const int raw = std::system(command.c_str());
    TResult result;
    // std::system returns a wait status, not an exit code, so it has to be unpacked.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // Both files are read and then removed before returning, so that dir.Names() in a test lists
    // only what the command itself left.
    result.out = ReadFile(dir / "out.txt");
    result.err = ReadFile(dir / "err.txt");
    ::unlink((dir / "out.txt").c_str());
    ::unlink((dir / "err.txt").c_str());
    return result;
  }
  // gtest makes a new fixture for each test, so each starts with an empty directory of its own.
  TScratchDir dir;
};

TEST_F(RangeCopyProgramTest, CopiesAndPrintsASummary) {
  // 300001 bytes do not divide by 3: the ranges start at 0, 100000 and 200000, and the last takes
  // the odd byte, 100001 in all.
  const std::string bytes = PatternBytes(300'001, 11);
  WriteFile(dir / "source", bytes);
  // The / of TScratchDir binds tighter than +, so each path is built before it is joined to the
  // text.
  const TResult r = Run("--no-window --ranges 3 " + dir / "source" + " " + dir / "copy");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // rfind with position 0 can match only at the start, which makes this a prefix test; what
  // follows "ranges, " on the line is left open.
  EXPECT_EQ(
      r.out.rfind("copied " + dir / "source" + " to " + dir / "copy" + ": 300001 bytes in 3 ranges, ", 0), 0u)
      << r.out;
  EXPECT_NE(r.out.find("  range 1 of 3: 100000 bytes from byte 0, 100000 copied, 100000 checked, done\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(
      r.out.find("  range 3 of 3: 100001 bytes from byte 200000, 100001 copied, 100001 checked, done\n"),
      std::string::npos)
      << r.out;
  // Compared inside EXPECT_TRUE so that a difference does not print both files.
  EXPECT_TRUE(ReadFile(dir / "copy") == bytes);
}

TEST_F(RangeCopyProgramTest, RangesDefaultToTheCoresAtMostFour) {
  WriteFile(dir / "source", PatternBytes(100'000, 12));
  const TResult r = Run("--no-window " + dir / "source" + " " + dir / "copy");
  ASSERT_EQ(r.status, 0) << r.err;
  // hardware_concurrency may return 0 when it cannot tell, which counts as 1 here; 16 cores give
  // 4.
  const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  // The comma ties the match to the summary line; the lines of the single ranges read "range 1 of
  // 4:".
  const std::string ranges = cores == 1 ? "1 range," : std::to_string(cores) + " ranges,";
  EXPECT_NE(r.out.find(ranges), std::string::npos) << r.out;
}

TEST_F(RangeCopyProgramTest, ForceReplacesAnExistingTarget) {
  WriteFile(dir / "source", PatternBytes(1000, 13));
  WriteFile(dir / "copy", "old");
  // The same copy is run twice, first without --force: the refusal has to leave the old bytes,
  // which the second run then replaces.
  const TResult refused = Run("--no-window " + dir / "source" + " " + dir / "copy");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "range-copy: " + dir / "copy" + " exists; use --force to replace it\n");
  EXPECT_EQ(ReadFile(dir / "copy"), "old");
  const TResult forced = Run("--no-window --force " + dir / "source" + " " + dir / "copy");
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(ReadFile(dir / "copy"), PatternBytes(1000, 13));
}

TEST_F(RangeCopyProgramTest, WithoutTheCheckSaysSo) {
  const std::string bytes = PatternBytes(200'000, 15);
  WriteFile(dir / "source", bytes);
  const TResult r = Run("--no-window --no-verify --ranges 2 " + dir / "source" + " " + dir / "copy");
  ASSERT_EQ(r.status, 0) << r.err;
  // No line may mention the check, neither the summary nor a range's.
  EXPECT_EQ(r.out.find("checked"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  range 2 of 2: 100000 bytes from byte 100000, 100000 copied, done\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(ReadFile(dir / "copy") == bytes);
}

// A newline at the end of the text gives no empty last line, so back() is the last line written.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The viewer's protocol on a descriptor: the title, the parts as they lie, every part's
// amount up to its size and its end, the whole's status and the end.
TEST_F(RangeCopyProgramTest, ProgressGoesToTheDescriptorInTheViewersProtocol) {
  WriteFile(dir / "source", PatternBytes(300'001, 16));
  // The shell sees "copy 3>" followed by the path: the space ends the target's name, and 3> opens
  // the progress file as descriptor 3, which the program inherits.
  const TResult r = Run("--no-window --ranges 3 --progress-fd 3 " + dir / "source" + " " + dir / "copy 3>" +
                        dir / "progress");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = Lines(ReadFile(dir / "progress"));
  // Fatal, because the fixed indices below, and size() - 2, must lie inside the vector.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "title range-copy " + dir / "source" + " to " + dir / "copy");
  EXPECT_EQ(lines[1], "part 0 100000");
  EXPECT_EQ(lines[2], "part 100000 100000");
  EXPECT_EQ(lines[3], "part 200000 100001");
  EXPECT_EQ(lines[4], "status all process");
  EXPECT_EQ(lines[lines.size() - 2], "status all success");
  EXPECT_EQ(lines.back(), "done");
  const std::string sizes[] = {"100000", "100000", "100001"};
  for (int i = 0; i < 3; ++i) {
    const std::string index = std::to_string(i);
    std::string lastSet, lastStatus;
    // A part may report many amounts on its way; only its last amount and last status are fixed,
    // so later lines overwrite earlier ones.
    for (const std::string& line : lines) {
      // The space after the index keeps part 1 from matching a line for part 10.
      if (line.rfind("set " + index + " ", 0) == 0) lastSet = line;
      if (line.rfind("status " + index + " ", 0) == 0) lastStatus = line;
    }
    EXPECT_EQ(lastSet, "set " + index + " " + sizes[i]);
    EXPECT_EQ(lastStatus, "status " + index + " success");
  }
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"copy", "progress", "source"}));
}

// A started program, with its protocol on a pipe, its output in files, to be signalled.
class TSpawned {
public:
  // The child gets the pipe's write end as descriptor 3, so the arguments must include
  // --progress-fd 3 for WaitForProgress to see anything. Output and errors go to the same out.txt.
  TSpawned(const TScratchDir& dir, const std::vector<std::string>& arguments,
           const std::string& environment = "")
      : dir_(dir) {
    int ends[2];
    if (::pipe(ends) != 0) throw std::runtime_error("no pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      // putenv keeps the pointer itself; the string lives on in the child until execv replaces the
      // process.
      if (!environment.empty()) ::putenv(const_cast<char*>(environment.c_str()));
      ::dup2(ends[1], 3);
      const int out = ::open((dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, 1);
      ::dup2(out, 2);
      std::vector<char*> argv{const_cast<char*>(RANGE_COPY)};
      for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      // execv needs the closing null pointer and returns only when it fails; _exit then ends the
      // child at once, so that it does not run on as a second copy of the tests.
      argv.push_back(nullptr);
      ::execv(RANGE_COPY, argv.data());
      ::_exit(127);
    }
    ::close(ends[1]);
    // The parent has closed its own write end by now; otherwise the reader would never meet the
    // end of the pipe after the program has gone.
    progress_ = ::fdopen(ends[0], "r");
  }
  ~TSpawned() {
    // A test that leaves early through a fatal assertion has not waited: the program is killed and
    // reaped here, so that it does not outlive the test. A wait status is not negative, so -1
    // means not yet waited for.
    if (pid_ > 0 && status_ < 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    if (progress_) std::fclose(progress_);
  }
  // Reads the protocol until a part has moved (true), or to its end (false).
  bool WaitForProgress() {
    char line[4096];
    // Blocks until a line comes or the pipe ends; there is no time limit.
    while (std::fgets(line, sizeof line, progress_)) {
      long index = 0, amount = 0;
      // Only "set" lines with a part's index match, and "set 0 0" does not count as movement.
      if (std::sscanf(line, "set %ld %ld", &index, &amount) == 2 && amount > 0) return true;
    }
    return false;
  }
  void Signal(int signal) const { ::kill(pid_, signal); }
  int Wait() {
    int raw = 0;
    // A signal to the test itself can interrupt waitpid, which is then called again.
    while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {}
    // Tells the destructor that the child is already reaped and its pid must not be signalled any
    // more.
    status_ = raw;
    return raw;
  }
  std::string Output() const { return ReadFile(dir_ / "out.txt"); }

private:
  // Held by reference: the directory must outlive this object.
  const TScratchDir& dir_;
  pid_t pid_ = -1;
  int status_ = -1;
  FILE* progress_ = nullptr;
};

// A signal in the middle of a copy: SIGINT and SIGTERM stop it and end the program with
// 128 + the signal, SIGKILL ends it at once; none leaves a file, not even a temporary one.
struct TSignalCase {
  std::string name;
  int signal;
  bool window = false;  // offscreen
};
// gtest finds this by the argument's type and prints the name in place of the struct's raw bytes.
void PrintTo(const TSignalCase& c, std::ostream* os) { *os << c.name; }

class RangeCopySignalTest : public RangeCopyProgramTest, public ::testing::WithParamInterface<TSignalCase> {};

TEST_P(RangeCopySignalTest, InTheMiddleLeavesNoFile) {
  const TSignalCase& c = GetParam();
  // Large enough to be signalled in the middle, in a file of holes that takes no room.
  {
    const int fd = ::open((dir / "source").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // 512 << 20 is 536870912 bytes, so each of the two ranges has 256 MiB to go through.
    ASSERT_EQ(::ftruncate(fd, std::int64_t{512} << 20), 0);
    ::close(fd);
  }
  // The target gets a folder of its own, so that anything left beside it is told apart from
  // out.txt.
  ASSERT_EQ(::mkdir((dir / "to").c_str(), 0755), 0);
  std::vector<std::string> arguments{"--ranges", "2", "--progress-fd", "3", dir / "source", dir / "to/copy"};
  if (!c.window) arguments.insert(arguments.begin(), "--no-window");
  TSpawned program(dir, arguments, c.window ? "QT_QPA_PLATFORM=offscreen" : "");
  // Only after a part has moved is the copy surely under way; a signal sent sooner could arrive
  // before the program is ready to handle it.
  ASSERT_TRUE(program.WaitForProgress()) << program.Output();
  program.Signal(c.signal);
  const int raw = program.Wait();
  // SIGKILL cannot be caught, so the wait status shows death by a signal. The others must end in a
  // normal exit: SIGINT, 2, gives 130 and SIGTERM, 15, gives 143.
  if (c.signal == SIGKILL) {
    EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGKILL) << raw;
  } else {
    ASSERT_TRUE(WIFEXITED(raw)) << raw;
    EXPECT_EQ(WEXITSTATUS(raw), 128 + c.signal) << program.Output();
    if (!c.window) {
      EXPECT_NE(program.Output().find("not copied: stopped; " + dir / "to/copy" + " was left as it was"),
                std::string::npos)
          << program.Output();
    }
  }
  // out.txt is still there because TSpawned, unlike RunShell, does not remove it.
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"out.txt", "source", "to"}));
  // The listing includes names that begin with a dot, so a hidden temporary file would show.
  EXPECT_EQ(NamesIn(dir / "to"), std::vector<std::string>{});
}

const TSignalCase kSignalCases[] = {
    {"Interrupt", SIGINT},
    {"Terminate", SIGTERM},
    {"Kill", SIGKILL},
#if RANGE_COPY_WITH_WINDOW
    {"InterruptTheWindow", SIGINT, true},
#endif
};
// The outer param is gtest's description of the case, the inner one the case itself. Its name
// becomes part of the test's name, so it must be unique here and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Signals, RangeCopySignalTest, ::testing::ValuesIn(kSignalCases),
                         [](const auto& param) { return param.param.name; });

// A file system that fills up, or a file-size limit: the range that meets it fails in the
// system's words, the others stop, nothing is left and the program ends with 1.
struct TFullCase {
  std::string name;
  bool tmpfs;  // a small tmpfs mounted in a namespace of its own; else ulimit -f
  // The system's text for the error: ENOSPC for the full file system, EFBIG for the limit.
  std::string words;
};
void PrintTo(const TFullCase& c, std::ostream* os) { *os << c.name; }

class RangeCopyFullTest : public RangeCopyProgramTest, public ::testing::WithParamInterface<TFullCase> {};

TEST_P(RangeCopyFullTest, FailsTheRangeAndLeavesNothing) {
  const TFullCase& c = GetParam();
  // 4 MiB is more than either limit: the tmpfs holds 1 MiB, and ulimit -f 1024 allows 512 KiB or 1
  // MiB, as shells count in blocks of 512 or 1024 bytes.
  WriteFile(dir / "source", PatternBytes(4 << 20, 17));
  ASSERT_EQ(::mkdir((dir / "small").c_str(), 0755), 0);
  const std::string copy = RANGE_COPY " --no-window --ranges 4 " + dir / "source" + " " + dir / "small/copy";
  // The small file system lives as long as its namespace: what is left in it is listed there.
  const std::string script =
      c.tmpfs ? "mount -t tmpfs -o size=1m tmpfs " + dir / "small" + " 2>/dev/null || exit 77; " + copy +
                    "; echo \"status $?\"; ls -A " + dir / "small"
              : "ulimit -f 1024; " + copy + "; echo \"status $?\"; ls -A " + dir / "small";
  // Without unshare, or where it may not make a namespace, there is no small file system.
  const TResult r =
      RunShell(c.tmpfs ? "{ unshare -rm sh -c '" + script + "' || exit 77; }" : "sh -c '" + script + "'");
  // 77 is the script's own sign that the mount or the namespace was refused, which says nothing
  // about the program, so the test is skipped.
  if (c.tmpfs && r.status == 77) GTEST_SKIP() << "no tmpfs mount allowed here: " << r.err;
  // This is the status of the closing ls, not of the copy, whose own status the script echoes into
  // the output.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("not copied: " + dir / "source" + " to " + dir / "small/copy" + " failed"),
            std::string::npos)
      << r.out;
  // Through the kernel's copy or, across file systems, reads and writes.
  EXPECT_NE(r.out.find(dir / "small/copy at byte "), std::string::npos) << r.out;
  // The colon before and the newline after pin the words to the end of a line.
  EXPECT_NE(r.out.find(": " + c.words + "\n"), std::string::npos) << r.out;
  // "status 1\n" is nine characters long, and ls -A prints after it. Output that ends there shows
  // both that the copy exited with 1 and that the folder is empty, hidden names included.
  EXPECT_EQ(r.out.substr(r.out.size() - 9), "status 1\n") << "something was left:\n" << r.out;
  // From outside the namespace a tmpfs is not seen, only its mount point; the listing above is
  // what looks inside.
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"small", "source"}));
}

INSTANTIATE_TEST_SUITE_P(Limits, RangeCopyFullTest,
                         ::testing::Values(TFullCase{"FullFileSystem", true, "No space left on device"},
                                           TFullCase{"FileSizeLimit", false, "File too large"}),
                         [](const auto& param) { return param.param.name; });

#if RANGE_COPY_WITH_WINDOW
// The window, offscreen: the copy is made, a picture of the window is saved and the window
// closes itself at the end.
TEST_F(RangeCopyProgramTest, WindowOffscreen) {
  // Divides evenly: three ranges of 666667 bytes.
  const std::string bytes = PatternBytes(2'000'001, 14);
  WriteFile(dir / "source", bytes);
  const TResult r = Run("--ranges 3 --progress-fd 3 --screenshot " + dir / "shot.png" + " " + dir / "source" +
                            " " + dir / "copy 3>" + dir / "progress",
                        "QT_QPA_PLATFORM=offscreen");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ReadFile(dir / "copy") == bytes);
  // The eight bytes that begin every PNG file, enough to show that a picture was written without
  // comparing its pixels.
  EXPECT_EQ(ReadFile(dir / "shot.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"copy", "progress", "shot.png", "source"}));
  // The window writes the protocol too.
  const std::string progress = ReadFile(dir / "progress");
  EXPECT_EQ(progress.rfind("title range-copy ", 0), 0u) << progress;
  // The newline in front makes the status a whole line, followed directly by the end.
  EXPECT_NE(progress.find("\nstatus all success\ndone\n"), std::string::npos) << progress;
}

// env -u takes the variables out of what the program inherits from the test run. QT_QPA_PLATFORM
// goes too, as an inherited offscreen would let Qt do without a display.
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
  // Copies, because the parameter is const and the placeholders are replaced in place.
  std::string arguments = c.arguments, expected = c.firstLine;
  // Replaces the first {dir}, five characters, until none is found: "{dir}/source {dir}/copy"
  // takes two rounds. The error text needs it as well, since it can name a path.
  for (std::string* s : {&arguments, &expected})
    for (std::size_t at; (at = s->find("{dir}")) != std::string::npos;) s->replace(at, 5, dir.Path());
  const TResult r = Run(arguments);
  EXPECT_EQ(r.status, c.status);
  // Without a newline find gives npos, and substr then takes the whole text.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), expected);
  // Status 2 stands for a wrong command line, which also prints the usage; a source that cannot be
  // opened ends with 1, and no usage is asked for.
  if (c.status == 2) {
    EXPECT_NE(r.err.find("usage: range-copy"), std::string::npos);
  }
  // The source alone is left: neither a target nor a temporary file was made.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"source"});
}

// Each line is meant to fail for one reason, so the first error line is predictable. The value of
// --ranges comes both as a separate word and after an equals sign, and is missing when the option
// stands last. Run opens no descriptor 9, hence the bad descriptor.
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
        TBadLineCase{"ProgressFdNotOpen", "--no-window --progress-fd 9 {dir}/source {dir}/copy", 2,
                     "range-copy: --progress-fd 9: Bad file descriptor"},
        TBadLineCase{"MissingSource", "--no-window {dir}/missing {dir}/copy", 1,
                     "range-copy: cannot open {dir}/missing: No such file or directory"}),
    [](const auto& param) { return param.param.name; });

}  // namespace
