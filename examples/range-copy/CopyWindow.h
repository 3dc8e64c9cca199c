// range-copy's window: the ranges in a KyProgressWidget, the amount and the speed, the
// error of every failed range, and a button that stops the copy or closes the window.
#pragma once

#include <QWidget>

#include <csignal>
#include <memory>
#include <string>

#include "examples/range-copy/RangeCopy.h"

class QLabel;
class QPushButton;
class QTimer;
namespace ky {
class KyProgressWidget;
class KyTaskbarProgress;
}  // namespace ky

namespace rangecopy {

class TCopyWindow : public QWidget {
  Q_OBJECT

public:
  // Prepares the copy (raising TCopyError as TRangeCopy does) and shows it; the copy starts
  // with Start. With a screenshot path, a picture of the window is saved once half of the
  // bytes are copied (or at the end, for a copy too quick for that), and the window closes
  // itself when the copy ends.
  TCopyWindow(const TCommandLine& line, volatile std::sig_atomic_t& interrupted);
  ~TCopyWindow() override;

  void Start();
  TCopyOutcome Outcome() const { return copy_->Outcome(); }
  ky::KyProgressWidget* Progress() const { return progress_; }
  // The text under the bar: amount, percent, speed and what the parts do; then the result.
  QString StatusText() const;
  // The bar's tooltip at a point: the widget's, with a part being checked named "verifying".
  QString ToolTipAt(QPoint pos) const;
  QString ErrorText() const;

protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Poll();
  void Finished();
  void UpdateTexts();
  void SaveScreenshot();

  TCommandLine line_;
  volatile std::sig_atomic_t& interrupted_;
  ky::KyProgressWidget* progress_;
  ky::KyTaskbarProgress* taskbar_;
  QLabel* heading_;
  QLabel* status_;
  QLabel* errors_;
  QPushButton* button_;
  QTimer* poll_;
  std::unique_ptr<TRangeCopy> copy_;
  std::unique_ptr<TProgressWriter> protocol_;
  bool finished_ = false;
  bool screenshotTaken_ = false;
};

// Runs the program's window until it is closed; returns the exit status (128 + the signal
// when one stopped the copy).
int CopyInWindow(int argc, char** argv, const TCommandLine& line, volatile std::sig_atomic_t& interrupted);

}  // namespace rangecopy
