// range-copy's window, offscreen, before its copy starts: the list is set by hand to what a
// copy would show, and the window's words for it are read back.
#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "examples/range-copy/CopyWindow.h"
#include "tests/examples/ExampleTestSupport.h"
#include "widgets/KyProgressWidget.h"

using namespace ky;

namespace {

// The first tooltip down the column at x that names a part.
std::string PartTipAt(rangecopy::TCopyWindow& window, int x) {
  for (int y = 0; y < window.Progress()->height(); ++y) {
    const QString tip = window.ToolTipAt(QPoint(x, y));
    if (tip.startsWith(QStringLiteral("Part "))) return tip.toStdString();
  }
  return "";
}

// A part being checked (unknown, with an amount) is "verifying" in its tooltip and on the
// line under the bar; one waiting with nothing yet stays "waiting"; one in process is
// copying.
TEST(RangeCopyWindow, APartBeingCheckedIsNamedVerifying) {
  TScratchDir dir;
  WriteFile(dir / "source", PatternBytes(300'000, 30));
  rangecopy::TCommandLine line;
  line.Request.Source = dir / "source";
  line.Request.Target = dir / "copy";
  line.Request.Ranges = 3;
  line.WidthPixels = 600;
  volatile std::sig_atomic_t interrupted = 0;
  {
    rangecopy::TCopyWindow window(line, interrupted);
    window.show();
    QApplication::processEvents();
    TkyResourceStateList* list = window.Progress()->stateList();
    list->SetStatus(list->Items(0), rsProcess);
    list->SetProcessed(list->Items(0), 90'000);
    list->SetProcessed(list->Items(1), 90'000);  // copied, and checked a little: unknown
    const int width = window.Progress()->width();

    const std::string first = PartTipAt(window, width / 6);
    const std::string second = PartTipAt(window, width / 2);
    EXPECT_EQ(first.rfind("Part 1 of 3: in process", 0), 0u) << first;
    EXPECT_EQ(second.rfind("Part 2 of 3: verifying", 0), 0u) << second;
    EXPECT_NE(window.StatusText().toStdString().find("; 1 copying, 1 verifying, 1 not started"),
              std::string::npos)
        << window.StatusText().toStdString();
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"source"});
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
