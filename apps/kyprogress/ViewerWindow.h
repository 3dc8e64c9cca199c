// The viewer's window: the title, the bar, a log of the input's log lines and of its bad
// lines, and the outcome; the total on the taskbar entry.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>

#include "apps/kyprogress/ProgressProtocol.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSocketNotifier;

namespace ky {

class KyProgressWidget;
class KyTaskbarProgress;

// Reads Fd on the GUI thread whenever it has something (a QSocketNotifier: a FIFO that has no
// writer yet keeps the window responsive) into the reader, which applies it to the list. The
// list's changes are held in one batch for a frame at a time, so that the bar repaints at most
// kFramesPerSecond times a second however fast the input comes. inputEnded() is emitted once,
// at the end of the input, at done, at a bad line that stops the reader, or when the input
// cannot be read.
class KyViewerWindow : public QWidget {
  Q_OBJECT

public:
  static constexpr int kFramesPerSecond = 60;
  // A log keeps its last lines only, so that a chatty producer cannot fill the memory.
  static constexpr int kLogLines = 10000;

  // The list and the reader must outlive the window; the window reads Fd, which it does not
  // close.
  KyViewerWindow(TkyResourceStateList* list, TkyProtocolReader* reader, int fd, QWidget* parent = nullptr);
  ~KyViewerWindow() override;

  KyProgressWidget* progressWidget() const { return progress_; }
  QString titleText() const;
  QString logText() const;
  QString outcomeText() const;
  bool isInputEnded() const { return ended_; }
  // Why reading stopped when the input could not be read; empty otherwise.
  QString readError() const { return readError_; }

  // The reader's title, log and errors, shown here (the reader has one handler for each).
  void showTitle(std::string_view title);
  void appendLog(std::string_view line);
  void appendError(const TkyProtocolError& error);

Q_SIGNALS:
  void inputEnded();

private:
  void ReadInput();
  void EndFrame();
  void EndInput();

  TkyResourceStateList* list_;
  TkyProtocolReader* reader_;
  int fd_;
  std::string buffer_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer frame_;
  bool holding_ = false;  // a batch of the list is open until the frame ends
  bool ended_ = false;
  QString readError_;
  QLabel* title_ = nullptr;
  KyProgressWidget* progress_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QLabel* outcome_ = nullptr;
  QPushButton* close_ = nullptr;
  KyTaskbarProgress* taskbar_ = nullptr;
};

}  // namespace ky
