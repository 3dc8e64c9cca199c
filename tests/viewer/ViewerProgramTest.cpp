// The kyprogress program run as a user runs it: input on standard input or --input, the exit
// status and what it says on standard error.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test passes a shell command and input text to RunViewer, which runs the program as a child
// process and gives back a TRun with its exit status and its standard error text. Most tests loop
// over a table of rows and compare both with what a row expects. The input and error text travel
// through two files that every call in this process overwrites, so runs must follow one another
// and a result is read before the next run starts.
struct TRun {
  // Stays -1 for a run without a normal exit, a value no row expects.
  int status = -1;
  std::string err;
};

// Runs a command line through sh with the given input on its standard input.
TRun RunViewer(const std::string& command, const std::string& input) {
  // The process id keeps test processes that run at the same time out of each other's files.
  const fs::path dir = fs::temp_directory_path() / ("kyprogress-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path in = dir / "in", err = dir / "err";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the shell opens it.
  std::ofstream(in, std::ios::binary) << input;
  // Nothing of a display reaches the program.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ::unsetenv(name);
  // The braces make the redirections cover a whole pipeline. In "producer | viewer" the input file
  // goes to the producer and both programs' errors are collected; without braces the input file
  // would replace the pipe the viewer reads.
  const std::string line = "{ " + command + " ; } < '" + in.string() + "' 2> '" + err.string() + "'";
  const int raw = std::system(line.c_str());
  TRun run;
  // WEXITSTATUS has a meaning only after a normal exit. For a pipeline, the shell reports the
  // status of its last command, here the viewer.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream text(err);
  std::stringstream all;
  all << text.rdbuf();
  run.err = all.str();
  return run;
}

const std::string kViewer = std::string("'") + KYPROGRESS + "' --tty";

}  // namespace

TEST(ViewerProgram, ExitStatusesAndMessages) {
  struct Row {
    const char* name;
    std::string args;
    std::string input;
    int status;
    std::string says;  // a line standard error holds
  };
  const std::vector<Row> rows = {
      {"every part successful", "", "parts 2 4\nset 0 4\nset 1 4\ndone\n", 0, ""},
      {"a failed part", "", "parts 2 4\nstatus 1 failed no route\n", 1,
       "kyprogress: 1 of 2 parts failed or terminated, the first part 1 (failed)\n"},
      {"the status text is a log line", "", "parts 2 4\nstatus 1 failed no route\n", 1,
       "part 1 failed: no route\n"},
      {"unfinished at the end", "", "parts 2 4\nset 0 4\n", 1,
       "kyprogress: 2 of 2 parts not successful, the first part 0 (process)\n"},
      {"a protocol error", "", "parts 2 4\nadd 2 1\nset 0 4\n", 2,
       "kyprogress: line 2: no part 2: the parts are 0 to 1: \"add 2 1\"\n"},
      {"keep going", "--keep-going", "parts 1 4\nadd 2 1\nset 0 4\nbad\ndone\n", 2,
       "kyprogress: line 4: unknown command \"bad\" (parts, part, split, add, set, status, title, log, "
       "done): \"bad\"\n"},
      {"a log line", "", "log hello\nstatus all success\n", 0, "hello\n"},
      {"an unknown option", "--frobnicate", "", 2, "kyprogress: unknown option --frobnicate\n"},
      {"an input that is not there", "--input /nonexistent/progress", "", 2,
       "kyprogress: cannot open /nonexistent/progress: No such file or directory\n"},
      {"a folder for an input", "--input /", "", 2, "kyprogress: cannot read /: it is a folder\n"},
      {"an option without its value", "--input", "", 2, "kyprogress: --input needs a value\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TRun run = RunViewer(kViewer + " " + row.args, row.input);
    EXPECT_EQ(run.status, row.status) << run.err;
    // An empty text is found at position 0, so a row with an empty says checks the status alone.
    EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
  }
}

// Without a display and without --tty the program still reads its input, in the terminal.
TEST(ViewerProgram, WithoutADisplayTheTerminalServes) {
  const TRun run = RunViewer(std::string("'") + KYPROGRESS + "'", "parts 1 1\nset 0 1\ndone\n");
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST(ViewerProgram, TheProducersAreReadToTheEndWithStatusZero) {
  const fs::path dir = fs::temp_directory_path() / ("kyprogress-producers-" + std::to_string(::getpid()));
  // A leftover folder under a reused process id could satisfy the size check at the end with an
  // old copy.
  fs::remove_all(dir);
  fs::create_directories(dir / "copies");
  std::ofstream(dir / "big.bin", std::ios::binary) << std::string(2500000, 'k');
  std::ofstream(dir / "small.txt") << "a few bytes\n";
  // Opening for output is enough to create the file with no bytes in it.
  std::ofstream(dir / "empty");
  const std::string files = "'" + (dir / "big.bin").string() + "' '" + (dir / "small.txt").string() + "' '" +
                            (dir / "empty").string() + "'";
  const std::string source = KY_SOURCE_DIR;
  struct Row {
    const char* name;
    std::string producer;
  };
  const std::vector<Row> rows = {
      {"POSIX sh",
       "sh '" + source + "/examples/progress-sh/copy-files.sh' '" + (dir / "copies").string() + "' " + files},
      {"Python", "python3 '" + source + "/examples/progress-py/hash_files.py' " + files},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TRun run = RunViewer(row.producer + " | " + kViewer, "");
    EXPECT_EQ(run.status, 0) << run.err;
  }
  // The pipeline's status is the viewer's, so the copy itself is checked here.
  EXPECT_EQ(fs::file_size(dir / "copies" / "big.bin"), 2500000u);
  fs::remove_all(dir);
}

// The README's complete example reads as the README says it does.
TEST(ViewerProgram, TheReadmesExampleEndsAsItSays) {
  std::ifstream file(std::string(KY_SOURCE_DIR) + "/README.md");
  std::stringstream all;
  all << file.rdbuf();
  const std::string readme = all.str();
  const std::size_t intro = readme.find("A complete example");
  ASSERT_NE(intro, std::string::npos);
  // The fence and its newline are 4 characters, so begin is the example's first character. The
  // opening fence must carry no language name, or this search passes over it.
  const std::size_t begin = readme.find("```\n", intro) + 4;
  const std::size_t end = readme.find("```", begin);
  const TRun run = RunViewer(kViewer, readme.substr(begin, end - begin));
  EXPECT_EQ(run.status, 1);
  const std::size_t says = readme.find("standard error says\n`", end);
  ASSERT_NE(says, std::string::npos);
  // The phrase searched for ends in the opening backtick, so this finds that one and steps past
  // it.
  const std::size_t quote = readme.find('`', says) + 1;
  EXPECT_NE(run.err.find(readme.substr(quote, readme.find('`', quote) - quote)), std::string::npos)
      << run.err;
}

#if KY_VIEWER_WITH_WINDOW
// The window, on the offscreen platform: the same exit status, the picture saved at the end.
TEST(ViewerProgram, TheWindowEndsAsTheTerminalDoes) {
  const fs::path picture =
      fs::temp_directory_path() / ("kyprogress-window-" + std::to_string(::getpid()) + ".png");
  // RunViewer removes QT_QPA_PLATFORM from the environment, so it is set within the command
  // itself.
  const std::string window =
      std::string("QT_QPA_PLATFORM=offscreen '") + KYPROGRESS + "' --screenshot '" + picture.string() + "'";
  struct Row {
    const char* name;
    std::string input;
    int status;
  };
  const std::vector<Row> rows = {
      {"successful", "title t\nparts 2 2\nset 0 1\nset 1 1\ndone\n", 0},
      {"unfinished", "parts 2 2\nset 0 1\n", 1},
      {"a bad line", "parts 2 2\nset 9 1\n", 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Without this, a picture from the previous row would pass for this row's.
    fs::remove(picture);
    const TRun run = RunViewer(window, row.input);
    EXPECT_EQ(run.status, row.status) << run.err;
    EXPECT_TRUE(fs::exists(picture));
  }
  fs::remove(picture);
}
#endif
