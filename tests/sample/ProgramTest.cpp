// The program's switches, and the program itself drawing its window to a PNG as run.sh
// does where there is no display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "sample/SampleProgram.h"
#include "tests/support/PixelTest.h"

TEST(ProgramTest, SwitchesAreReadOrRefusedWithAMessage) {
  const TSampleOptions o = ParseSampleOptions(
      {"--screenshot", "out.png", "--click", "btnOne", "--click", "btnThree", "--width", "800"});
  EXPECT_EQ(o.Screenshot, "out.png");
  EXPECT_EQ(o.Clicks, (std::vector<std::string>{"btnOne", "btnThree"}));
  EXPECT_EQ(o.Width, 800);
  EXPECT_TRUE(ParseSampleOptions({"--help"}).Help);

  struct TBad {
    std::vector<std::string> args;
    const char* message;
  } bad[] = {
      {{"--screenshot"}, "--screenshot needs a value"},
      {{"--width", "wide"}, "--width needs a number of pixels from 1 to 10000, not 'wide'"},
      {{"--width", "0"}, "--width needs a number of pixels from 1 to 10000, not '0'"},
      {{"--width", "99999999999"}, "--width needs a number of pixels from 1 to 10000, not '99999999999'"},
      {{"--width", "640px"}, "--width needs a number of pixels from 1 to 10000, not '640px'"},
      {{"--colour"}, "Unknown switch '--colour' (try --help)"},
  };
  for (const TBad& b : bad) {
    try {
      ParseSampleOptions(b.args);
      ADD_FAILURE() << "accepted: " << b.message;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), b.message);
    }
  }
}

TEST(ProgramTest, ScreenshotSwitchSavesTheWindowAfterTheClicks) {
  const std::string dir = ::testing::TempDir();
  const std::string picture = dir + "/sample-screenshot.png";
  std::filesystem::remove(picture);
  const std::string command = "QT_QPA_PLATFORM=offscreen '" + std::string(KY_SAMPLE_PROGRAM) +
                              "' --screenshot '" + picture + "' --click btnOne > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const TSurface window = LoadPng(picture);
  EXPECT_EQ(window.Width(), 623);
  EXPECT_EQ(window.Height(), 557);
  // kyProgressBar5 at (94, 78 + 289): item 1 (errors) in yellow, item 3 (failed) in red.
  EXPECT_EQ(PixelText(window.Pixel(94 + 110, 78 + 289 + 15)), "#FFFF00");
  EXPECT_EQ(PixelText(window.Pixel(94 + 320, 78 + 289 + 15)), "#FF0000");

  const std::string bad = "QT_QPA_PLATFORM=offscreen '" + std::string(KY_SAMPLE_PROGRAM) +
                          "' --screenshot '" + picture + "' --click btnNone > /dev/null 2>&1";
  EXPECT_NE(std::system(bad.c_str()), 0);
}
