// The sample program and the picture tool as separate processes: what they make, and that
// every error ends them with a message and an exit status, never with a signal.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/PixelTest.h"
#include "tools/kyprogress-pictures/Pictures.h"

using namespace ky;

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

// Look at exited before code: a code of 2 is an ordinary exit status in one case and the number of
// a signal in the other.
struct TRun {
  bool exited = false;  // false: ended by a signal
  int code = -1;        // the exit status, or the signal's number
  std::string output;   // standard output and standard error together (with Qt's warnings)
};

// Runs a program with the environment of this test, less the variables in unset and plus
// those in set ("NAME=value"), and waits for it.
TRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                const std::vector<std::string>& set = {}, const std::vector<std::string>& unset = {}) {
  // An inherited variable is dropped when its name is in unset or in set, and the new values are
  // appended afterwards, so a replaced name does not occur twice. With DISPLAY=:99 in set, an
  // inherited DISPLAY=:0 goes and only :99 reaches the program. A name in both lists ends up set.
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool keep = true;
    for (const std::string& u : unset) keep = keep && name != u;
    for (const std::string& s : set) keep = keep && name != s.substr(0, s.find('='));
    if (keep) env.push_back(entry);
  }
  env.insert(env.end(), set.begin(), set.end());
  // Both arrays only point into env, args and program. They are filled after env has stopped
  // growing, since a reallocation would leave the pointers dangling, and the strings must stay
  // unchanged until posix_spawn returns. Each array has to end with a null pointer.
  std::vector<char*> envp, argv{const_cast<char*>(program.c_str())};
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the child in the order they are added. Both outputs are first joined to the
  // pipe's write end, and only then are the original descriptors closed.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  pid_t pid = 0;
  // The program is taken as a path, without a search through PATH. An error comes back as the
  // return value and is kept until the clean-up is done.
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its own write end before reading, or read would never report the end
  // of the output and the loop would wait forever.
  close(fds[1]);
  TRun run;
  char buffer[4096];
  // The output is read to its end before waitpid. In the other order, a program that fills the
  // pipe would block on writing while the test waits for it to exit.
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, std::size_t(n));
  close(fds[0]);
  // The check comes this late so that both pipe ends are closed before the throw. After a failed
  // start there is no writer left, and the loop above ends at once.
  if (spawned != 0) throw std::runtime_error("cannot start " + program);
  int status = 0;
  waitpid(pid, &status, 0);
  run.exited = WIFEXITED(status);
  // WEXITSTATUS has a meaning only after a normal exit and WTERMSIG only after a signal, so exited
  // decides which one is read.
  run.code = run.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  return run;
}

const std::string kSample = KY_SAMPLE_PROGRAM;
const std::string kPictures = KY_PICTURES_PROGRAM;

// Removes what an earlier run left behind, so a file found later was written by this run. A file
// that is not there is no error.
std::string TempFile(const std::string& name) {
  const std::string path = ::testing::TempDir() + "/" + name;
  std::filesystem::remove(path);
  return path;
}

}  // namespace

TEST(PicturesTest, SwitchesAreReadOrRefusedWithAMessage) {
  const TPictureOptions o =
      ParsePictureOptions({"--click", "btnOne", "out.png", "--click", "btnThree", "--width", "800"});
  // The file name stands between the switches here, and the clicks keep the order in which they
  // were given.
  EXPECT_EQ(o.Output, "out.png");
  EXPECT_EQ(o.Clicks, (std::vector<std::string>{"btnOne", "btnThree"}));
  EXPECT_EQ(o.Width, 800);
  // 17 is the smallest width: the frame takes 16 pixels, which leaves a client area one pixel
  // wide.
  EXPECT_EQ(ParsePictureOptions({"--width", "17", "x.png"}).Width, 17);
  EXPECT_TRUE(ParsePictureOptions({"--help"}).Help);

  // The width rows try both sides of the range (16 and 10001), a number too big for 32 bits and
  // one with letters after it. All must give the same message, quoting the text as typed. An empty
  // file name has a message of its own, apart from a missing one.
  struct TBad {
    std::vector<std::string> args;
    const char* message;
  } bad[] = {
      {{}, "Name the PNG file to write (try --help)"},
      {{"--click"}, "--click needs a value"},
      {{"a.png", "b.png"}, "One picture at a time: 'a.png' and 'b.png'"},
      {{"", "--width", "100"}, "The PNG file's name is empty"},
      {{"--width", "wide", "x.png"}, "--width needs a number of pixels from 17 to 10000, not 'wide'"},
      {{"--width", "16", "x.png"}, "--width needs a number of pixels from 17 to 10000, not '16'"},
      {{"--width", "10001", "x.png"}, "--width needs a number of pixels from 17 to 10000, not '10001'"},
      {{"--width", "99999999999", "x.png"},
       "--width needs a number of pixels from 17 to 10000, not '99999999999'"},
      {{"--width", "640px", "x.png"}, "--width needs a number of pixels from 17 to 10000, not '640px'"},
      {{"--screenshot", "x.png"}, "Unknown switch '--screenshot' (try --help)"},
  };
  for (const TBad& b : bad) {
    try {
      ParsePictureOptions(b.args);
      // Reached only if the parser accepts the arguments. It records the failure and lets the loop
      // go on to the next row.
      ADD_FAILURE() << "accepted: " << b.message;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), b.message);
    }
  }
}

TEST(PicturesTest, SavesTheWindowAfterTheClicks) {
  const std::string picture = TempFile("sample-picture.png");
  // Whatever display there is, the picture is drawn offscreen.
  const TRun run = RunProgram(kPictures, {"--click", "btnOne", picture}, {"DISPLAY=:99"});
  ASSERT_TRUE(run.exited && run.code == 0) << run.output;
  EXPECT_NE(run.output.find("Saved the window to " + picture + "\n"), std::string::npos) << run.output;
  const TSurface window = LoadPng(picture);
  EXPECT_EQ(window.Width(), 623);
  EXPECT_EQ(window.Height(), 557);
  // kyProgressBar5 at (94, 78 + 289): item 1 (errors) in yellow, item 3 (failed) in red.
  EXPECT_EQ(PixelText(window.Pixel(94 + 110, 78 + 289 + 15)), "#FFFF00");
  // Five items share 518 pixels, about 104 each. Item 3 starts near 311 and its 200 of 1000 fill
  // about 21 pixels, so 320 lies in the filled part. Item 1 starts near 104 and its 100 fill about
  // 10, so 110 does too.
  EXPECT_EQ(PixelText(window.Pixel(94 + 320, 78 + 289 + 15)), "#FF0000");

  const std::string narrow = TempFile("sample-narrow.png");
  const TRun narrowest = RunProgram(kPictures, {"--width", "17", narrow});
  ASSERT_TRUE(narrowest.exited && narrowest.code == 0) << narrowest.output;
  EXPECT_EQ(LoadPng(narrow).Width(), 1);
}

// Every way the programs refuse to go on ends in an exit status and a message; the forms
// are gone while Qt still stands, so no error ends in a crash on the way out.
TEST(ProgramTest, ErrorsEndWithAMessageAndAStatusNeverASignal) {
  struct TCase {
    const char* name;
    const std::string& program;
    std::vector<std::string> args, set, unset;
    // In these cases 2 stands for a refused command line and 1 for a failure after it was
    // accepted.
    int code;
    std::string message;
  };
  const std::string missingFolder = ::testing::TempDir() + "/no-such-folder/picture.png";
  // The last case also removes QT_QPA_PLATFORM, because an inherited "offscreen" would let Qt
  // start without a display. The case before it sets that value, so its result does not depend on
  // the display of the machine.
  const std::vector<TCase> cases = {
      {"an unknown button",
       kPictures,
       {"--click", "btnOne", "--click", "btnNone", TempFile("x.png")},
       {},
       {},
       1,
       "kyprogress-pictures: The window has no button named 'btnNone' (btnInit, btnOne, btnTwo, btnThree)\n"},
      {"a folder that does not exist",
       kPictures,
       {missingFolder},
       {},
       {},
       1,
       "kyprogress-pictures: Cannot write PNG file \"" + missingFolder + "\""},
      {"a width without a client area",
       kPictures,
       {"--width", "10", TempFile("x.png")},
       {},
       {},
       2,
       "kyprogress-pictures: --width needs a number of pixels from 17 to 10000, not '10'\nusage:"},
      {"the sample given arguments",
       kSample,
       {"--click", "btnOne"},
       {"QT_QPA_PLATFORM=offscreen"},
       {},
       2,
       "kyprogress-sample: takes no arguments, not '--click'.\n"},
      {"the sample without a display",
       kSample,
       {},
       {},
       {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"},
       1,
       "kyprogress-sample: there is no display to show the window on (DISPLAY and WAYLAND_DISPLAY are "
       "unset).\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TRun run = RunProgram(c.program, c.args, c.set, c.unset);
    // The code alone would not do: signals 1 and 2 exist too and would pass for the expected
    // statuses.
    EXPECT_TRUE(run.exited) << "ended by signal " << run.code << "\n" << run.output;
    EXPECT_EQ(run.code, c.code) << run.output;
    // The message is searched for within the output, since Qt's warnings may stand around it.
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}
