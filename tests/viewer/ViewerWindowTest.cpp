// The viewer's window on the offscreen platform, reading pipes and FIFOs as the program does.
#include "apps/kyprogress/ViewerWindow.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <string>

#include "tests/support/EventLoop.h"
#include "widgets/KyProgressWidget.h"

using namespace ky;

namespace {

// A window over the read end of a pipe, its texts wired as the program wires them.
struct TWindowOnPipe {
  TWindowOnPipe() {
    EXPECT_EQ(::pipe(fds), 0);
    window = std::make_unique<KyViewerWindow>(&list, &reader, fds[0]);
    reader.SetOnTitle([this](std::string_view t) { window->showTitle(t); });
    reader.SetOnLog([this](std::string_view l) { window->appendLog(l); });
    reader.SetOnError([this](const TkyProtocolError& e) { window->appendError(e); });
  }
  ~TWindowOnPipe() {
    window.reset();
    ::close(fds[0]);
    if (fds[1] >= 0) ::close(fds[1]);
  }
  void Write(const std::string& text) {
    ASSERT_EQ(::write(fds[1], text.data(), text.size()), ssize_t(text.size()));
  }
  void CloseWriter() {
    ::close(fds[1]);
    fds[1] = -1;
  }

  int fds[2] = {-1, -1};
  TkyResourceStateList list;
  TkyProtocolReader reader{&list};
  std::unique_ptr<KyViewerWindow> window;
};

}  // namespace

TEST(ViewerWindow, ShowsTheTitleTheLogAndTheOutcomeAtTheEnd) {
  TWindowOnPipe w;
  w.window->show();
  w.Write("title Nightly image\nparts 2 10\nadd 0 10\nlog fetched the first half\n");
  ASSERT_TRUE(PumpUntil([&] { return w.list.Count() == 2 && w.list.Items(0)->Processed() == 10; }));
  EXPECT_FALSE(w.window->isInputEnded());
  EXPECT_EQ(w.window->titleText(), "Nightly image");
  EXPECT_EQ(w.window->windowTitle(), "Nightly image - kyprogress");
  EXPECT_EQ(w.window->logText(), "fetched the first half");

  w.Write("set 1 10\nstatus 1 success\n");
  w.CloseWriter();
  ASSERT_TRUE(PumpUntil([&] { return w.window->isInputEnded(); }));
  // The last frame's batch is closed: the bar shows the final amounts.
  EXPECT_EQ(w.list.UpdateCount(), 0);
  EXPECT_EQ(w.window->progressWidget()->value(), 100);
  EXPECT_EQ(w.window->outcomeText().toStdString(), "1 of 2 parts not successful, the first part 0 (process)");
}

TEST(ViewerWindow, ABadLineEndsTheInputAndShowsInTheLog) {
  TWindowOnPipe w;
  w.Write("parts 1 1\nadd 0 x\n");
  ASSERT_TRUE(PumpUntil([&] { return w.window->isInputEnded(); }));
  EXPECT_EQ(w.window->logText(), "Bad input: line 2: AMOUNT is not a whole number: \"add 0 x\"");
  EXPECT_EQ(w.window->outcomeText().toStdString(), "Stopped at the bad line 2");
}

// A FIFO without a writer: the window stays responsive and waits; the writer's lines arrive,
// and its closing ends the input.
TEST(ViewerWindow, AFifoWithoutAWriterIsWaitedForAndItsEndSeen) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("progress").toStdString();
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  TkyResourceStateList list;
  TkyProtocolReader reader(&list);
  {
    KyViewerWindow window(&list, &reader, fd);
    EXPECT_FALSE(PumpUntil([&] { return window.isInputEnded(); }, 200));
    const int writer = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    const std::string lines = "parts 1 4\nset 0 4\n";
    ASSERT_EQ(::write(writer, lines.data(), lines.size()), ssize_t(lines.size()));
    ASSERT_TRUE(PumpUntil([&] { return list.Count() == 1 && list.Items(0)->Processed() == 4; }));
    EXPECT_FALSE(window.isInputEnded());
    ::close(writer);
    ASSERT_TRUE(PumpUntil([&] { return window.isInputEnded(); }));
    EXPECT_EQ(reader.ExitStatus(), 1);  // no done, no status: the part is still in process
  }
  ::close(fd);
}

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
