/*
 * Runs a range copy behind a window. The constructor builds the copy on the bar's own list, Start
 * lets the workers go, and a timer's Poll passes the progress on, refreshes the texts and looks
 * for the end. The workers report through the copy's feed, which the widget drains into the list;
 * the texts, the taskbar entry and the protocol writer all read that list. Finished, reached from
 * Poll or from closing the window, takes the feed from the widget, settles the copy and shows the
 * result. CopyInWindow turns the outcome and any signal into the exit status.
 */
#include "examples/range-copy/CopyWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <cstdio>
#include <iostream>

#include "widgets/KyProgressWidget.h"
#include "widgets/KyTaskbarProgress.h"

using namespace ky;

namespace rangecopy {

namespace {

// How often the window takes what the workers sent: thirty times a second is smooth to the
// eye and costs the workers nothing.
constexpr int kDrainMilliseconds = 33;
// Poll alone looks for a signal, the half-way picture and the end of the workers, so each may be
// noticed about this much late.
constexpr int kPollMilliseconds = 50;

// 0x00BBGGRR: a light cyan, apart from the scheme's green, red and amber and lighter than
// its blue trough.
constexpr TColor kVerifyingColor = 0x00D8C830;

QString Bytes(double bytes) { return QString::fromStdString(HumanBytes(bytes)); }

}  // namespace

TCopyWindow::TCopyWindow(const TCommandLine& line, volatile std::sig_atomic_t& interrupted)
    : line_(line), interrupted_(interrupted) {
  progress_ = new KyProgressWidget(this);
  progress_->setDrawScheme(KyProgressWidget::dsWindowsXP_3);
  // A part being checked (rsUnknown with an amount) in a cyan of its own: the scheme paints
  // waiting parts green like the rest, and a waiting part has no fill to paint anyway.
  progress_->bar()->Colors()->ItemColors()->SetStatusUnknown(kVerifyingColor);
  progress_->installEventFilter(this);
  // The copy lays out the parts itself and refuses a list that already has some, so none may be
  // added before this line. It may throw; the widgets made so far are the window's children and go
  // with it.
  copy_ = std::make_unique<TRangeCopy>(line_.Request, *progress_->stateList());
  progress_->setFeed(&copy_->Feed(), kDrainMilliseconds);
  // The copy on the desktop's taskbar entry too, red should a range fail.
  taskbar_ = new KyTaskbarProgress(QStringLiteral("org.kyprogress.RangeCopy"), this);
  taskbar_->setStateList(progress_->stateList());

  setWindowTitle(QStringLiteral("range-copy: %1")
                     .arg(QFileInfo(QString::fromStdString(line_.Request.Source)).fileName()));
  heading_ = new QLabel(
      QStringLiteral("Copying %1\nto %2 in %3 %4")
          .arg(QString::fromStdString(line_.Request.Source), QString::fromStdString(line_.Request.Target))
          .arg(copy_->Ranges())
          .arg(copy_->Ranges() == 1 ? QStringLiteral("range") : QStringLiteral("ranges")),
      this);
  status_ = new QLabel(this);
  errors_ = new QLabel(this);
  errors_->setStyleSheet(QStringLiteral("color: #b00000"));
  errors_->setWordWrap(true);
  errors_->hide();
  button_ = new QPushButton(QStringLiteral("Stop"), this);
  connect(button_, &QPushButton::clicked, this, [this] {
    // Stopping leaves the window open: Poll goes on until the workers are done, and Finished then
    // makes the next click close it.
    if (finished_)
      close();
    else
      copy_->Stop();
  });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(button_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading_);
  layout->addWidget(progress_);
  layout->addWidget(status_);
  layout->addWidget(errors_);
  layout->addStretch();
  layout->addLayout(buttons);
  // The height is taken while the error label is hidden, so it has no room set aside for errors.
  resize(line_.WidthPixels > 0 ? line_.WidthPixels : 540, sizeHint().height());

  poll_ = new QTimer(this);
  connect(poll_, &QTimer::timeout, this, &TCopyWindow::Poll);
  UpdateTexts();
}

// Members are destroyed before QWidget deletes its children: copy_ and its feed go while progress_
// still lives, so the widget must let go of the feed here. The list inside progress_ outlives the
// copy that writes to it.
TCopyWindow::~TCopyWindow() {
  // The widget drains no more; the copy stops and removes what it left.
  progress_->setFeed(nullptr, 0);
}

void TCopyWindow::Start() {
  if (line_.ProgressFd >= 0) {
    protocol_ = std::make_unique<TProgressWriter>(line_.ProgressFd, *progress_->stateList(), &interrupted_);
    // The title and the starting parts go out before any worker runs, so that later split lines
    // refer to parts the reader already has.
    protocol_->Begin("range-copy " + line_.Request.Source + " to " + line_.Request.Target);
  }
  copy_->Start();
  poll_->start(kPollMilliseconds);
}

void TCopyWindow::Poll() {
  if (interrupted_) copy_->Stop();
  if (protocol_) protocol_->Update();
  UpdateTexts();
  const TkyResourceStateList* list = progress_->stateList();
  // For 1000 bytes this holds from 500 on. When the copy is verified, copied and checked bytes
  // count half each, so 500 may also mean all copied and none checked. An empty source gets its
  // picture in Finished.
  if (!line_.Screenshot.empty() && !screenshotTaken_ && copy_->Size() > 0 &&
      list->GetTotalProcessed() * 2 >= copy_->Size())
    SaveScreenshot();
  if (copy_->WorkersDone()) Finished();
}

void TCopyWindow::Finished() {
  // Poll and closeEvent both lead here; the outcome is settled and reported once.
  if (finished_) return;
  finished_ = true;
  poll_->stop();
  progress_->setFeed(nullptr, 0);
  // Waits for the workers, drains the feed a last time and gives the target its name. The outcome
  // and the range errors are final only after this, so the protocol's end and the texts must
  // follow it.
  copy_->Finish();
  if (protocol_) {
    protocol_->End(*copy_);
    if (protocol_->Failed())
      std::cerr << "range-copy: the progress on descriptor " << line_.ProgressFd
                << " stopped: " << protocol_->Error() << "\n";
  }
  UpdateTexts();
  button_->setText(QStringLiteral("Close"));
  // A signal ends the program, window and all.
  if (interrupted_) QTimer::singleShot(0, this, &QWidget::close);
  if (!line_.Screenshot.empty()) {
    if (!screenshotTaken_) SaveScreenshot();
    // Closing waits for the event loop, as Finished may itself be running inside closeEvent.
    QTimer::singleShot(0, this, &QWidget::close);
  }
}

QString TCopyWindow::StatusText() const {
  const TkyResourceStateList* list = progress_->stateList();
  const double done = static_cast<double>(list->GetTotalProcessed());
  const double size = static_cast<double>(copy_->Size());
  // Cut, not rounded: 999 of 1000 shows 99. An empty source has nothing to divide by and shows 0
  // until the end, then 100.
  const int percent = size > 0 ? static_cast<int>(done * 100 / size) : (finished_ ? 100 : 0);
  QString text = QStringLiteral("%1 of %2 (%3 %)").arg(Bytes(done), Bytes(size)).arg(percent);
  if (list->Speed() > 0) text += QStringLiteral(", %1/s").arg(Bytes(list->Speed()));
  // Several parts are told as counts, such as "2 copying, 1 done", a single one by its state
  // alone.
  if (copy_->Outcome() == coRunning && list->Count() > 1)
    text += QStringLiteral("; ") + QString::fromStdString(PartStates(*list));
  else if (copy_->Outcome() == coRunning && list->Count() == 1)
    text += QStringLiteral("; ") + QString::fromLatin1(PartState(*list->Items(0)));
  switch (copy_->Outcome()) {
    case coCopied: return QStringLiteral("Copied: ") + text;
    case coFailed: return QStringLiteral("Failed, nothing written: ") + text;
    case coStopped: return QStringLiteral("Stopped, nothing written: ") + text;
    default: return text;
  }
}

// Ranges count from 1, and those split off come after the starting ones, so a higher number need
// not lie further on in the file. A copy that failed after its ranges were done has only the last
// line, from CopyError.
QString TCopyWindow::ErrorText() const {
  QStringList lines;
  for (int i = 0; i < copy_->Ranges(); ++i)
    if (!copy_->RangeError(i).empty())
      lines << QStringLiteral("Range %1: %2").arg(i + 1).arg(QString::fromStdString(copy_->RangeError(i)));
  if (!copy_->CopyError().empty()) lines << QString::fromStdString(copy_->CopyError());
  return lines.join(QLatin1Char('\n'));
}

void TCopyWindow::UpdateTexts() {
  status_->setText(StatusText());
  // The workers write their errors; they are read once the workers have ended.
  if (finished_) {
    const QString errors = ErrorText();
    errors_->setText(errors);
    errors_->setVisible(!errors.isEmpty());
  }
}

void TCopyWindow::SaveScreenshot() {
  // Set before saving, so that a picture that cannot be saved is reported once and not tried again
  // at every poll.
  screenshotTaken_ = true;
  UpdateTexts();
  if (!grab().save(QString::fromStdString(line_.Screenshot), "PNG"))
    std::cerr << "range-copy: cannot save " << line_.Screenshot << "\n";
}

QString TCopyWindow::ToolTipAt(QPoint pos) const {
  QString tip = progress_->toolTipAt(pos);
  // "Part 3 of 8: waiting, ..." for a part the copy is checking.
  static const QRegularExpression kPart(QStringLiteral("^Part ([0-9,]+) of [0-9,]+: waiting"));
  const QRegularExpressionMatch match = kPart.match(tip);
  const TkyResourceStateList* list = progress_->stateList();
  // "Part 1,234 of" gives index 1233; a tip of another form gives -1 and is left alone. The match
  // ends with the 7 letters of "waiting", which are what is replaced.
  const int index = match.hasMatch() ? match.captured(1).remove(QLatin1Char(',')).toInt() - 1 : -1;
  if (index >= 0 && index < list->Count() && IsVerifying(*list->Items(index)))
    tip.replace(match.capturedEnd(0) - 7, 7, QStringLiteral("verifying"));
  return tip;
}

bool TCopyWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == progress_ && event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = ToolTipAt(help->pos());
    if (tip.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), tip, progress_, QRect(help->pos(), QSize(1, 1)));
    // Taking the event keeps the widget from showing its own tip over this one. The one-pixel area
    // above hides the tip once the mouse moves on, so the next is made for the new place.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TCopyWindow::closeEvent(QCloseEvent* event) {
  if (!finished_) {
    // Closing the window stops the copy; nothing is written.
    copy_->Stop();
    // Blocks until the workers have seen the stop. Even a copy whose workers had all ended is
    // dropped if Finished had not run yet.
    Finished();
  }
  event->accept();
}

int CopyInWindow(int argc, char** argv, const TCommandLine& line, volatile std::sig_atomic_t& interrupted) {
  QApplication application(argc, argv);
  TCopyWindow window(line, interrupted);
  window.show();
  window.Start();
  application.exec();
  // A signal that comes after the target got its name does not undo the copy: the status is still
  // 0. Otherwise signal 2 gives 130.
  if (interrupted && window.Outcome() != coCopied) return 128 + interrupted;
  return window.Outcome() == coCopied ? 0 : 1;
}

}  // namespace rangecopy
