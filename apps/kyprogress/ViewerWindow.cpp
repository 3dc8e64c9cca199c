/*
 * Shows a TkyResourceStateList in a window while the input is read on the event loop. The notifier
 * calls ReadInput when the descriptor is readable; it opens a batch on the list and lets the
 * reader apply one buffer of bytes. The frame timer closes the batch in EndFrame, so that many
 * reads cost one update of the views. holding_ tells whether a batch is open and keeps BeginUpdate
 * and EndUpdate paired. EndInput closes the last batch, shows the outcome and emits inputEnded
 * once. The list must outlive the window, whose destructor still uses it.
 */
#include "apps/kyprogress/ViewerWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>

#include "widgets/KyProgressWidget.h"
#include "widgets/KyTaskbarProgress.h"

namespace ky {

namespace {

constexpr std::size_t kReadSize = 256 * 1024;

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

KyViewerWindow::KyViewerWindow(TkyResourceStateList* list, TkyProtocolReader* reader, int fd, QWidget* parent)
    : QWidget(parent), list_(list), reader_(reader), fd_(fd), buffer_(kReadSize, '\0') {
  setWindowTitle(QStringLiteral("kyprogress"));
  title_ = new QLabel(this);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  // The title comes from the input: as plain text, a "<b>" in it shows as typed and is not taken
  // for markup.
  title_->setTextFormat(Qt::PlainText);
  title_->hide();
  progress_ = new KyProgressWidget(this);
  progress_->setStateList(list_);
  progress_->setTextVisible(true);
  progress_->setFormat(QStringLiteral("%p%   %d of %n parts done"));
  log_ = new QPlainTextEdit(this);
  log_->setReadOnly(true);
  // Past this many lines the oldest ones are dropped, so an endless log does not fill the memory.
  log_->setMaximumBlockCount(kLogLines);
  log_->setPlaceholderText(tr("The log lines of the input show here."));
  outcome_ = new QLabel(tr("Reading the input..."), this);
  outcome_->setTextFormat(Qt::PlainText);
  close_ = new QPushButton(tr("Close"), this);
  connect(close_, &QPushButton::clicked, this, &QWidget::close);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(outcome_, 1);
  bottom->addWidget(close_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title_);
  layout->addWidget(progress_);
  layout->addWidget(log_, 1);
  layout->addLayout(bottom);
  resize(560, 320);

  taskbar_ = new KyTaskbarProgress(QStringLiteral("kyprogress"), this);
  taskbar_->setStateList(list_);

  // ReadInput starts the timer anew with each batch, so a quiet input causes no wakeups. The
  // rounding matters: a rate of 60 gives 17 ms, where 16 would allow 62 frames.
  frame_.setSingleShot(true);
  // Whole milliseconds, rounded up: never more frames than kFramesPerSecond.
  frame_.setInterval((1000 + kFramesPerSecond - 1) / kFramesPerSecond);
  connect(&frame_, &QTimer::timeout, this, &KyViewerWindow::EndFrame);

  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &KyViewerWindow::ReadInput);
}

KyViewerWindow::~KyViewerWindow() {
  // An open batch is closed first, or the list would be left in its update after the window is
  // gone.
  if (holding_) list_->EndUpdate();
  // The taskbar entry must not look at the list after this.
  taskbar_->setStateList(nullptr);
  progress_->setStateList(nullptr);
}

QString KyViewerWindow::titleText() const { return title_->text(); }
QString KyViewerWindow::logText() const { return log_->toPlainText(); }
QString KyViewerWindow::outcomeText() const { return outcome_->text(); }

void KyViewerWindow::showTitle(std::string_view title) {
  const QString text = FromUtf8(title);
  title_->setText(text);
  title_->setVisible(!text.isEmpty());
  setWindowTitle(text.isEmpty() ? QStringLiteral("kyprogress") : text + QStringLiteral(" - kyprogress"));
}

void KyViewerWindow::appendLog(std::string_view line) { log_->appendPlainText(FromUtf8(line)); }

void KyViewerWindow::appendError(const TkyProtocolError& error) {
  log_->appendPlainText(tr("Bad input: ") + FromUtf8(error.Describe()));
}

void KyViewerWindow::ReadInput() {
  if (ended_) return;
  // The list's changes wait for the end of the frame; a list without parts is left out of
  // batches (closing one would restart its statistics).
  if (!holding_ && list_->Count() > 0) {
    list_->BeginUpdate();
    holding_ = true;
    frame_.start();
  }
  // Reads once for each activation and then returns to the event loop, so that the window stays
  // responsive under a steady input.
  const long n = ReadInto(fd_, buffer_, *reader_);
  if (n < 0) {
    // Nothing to read yet: the batch stays open, and the running timer closes it.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return;
    // Taken before Finish, which applies a last unfinished line and may change errno.
    readError_ = QString::fromLocal8Bit(std::strerror(errno));
    reader_->Finish();
  }
  if (n <= 0 || reader_->Stopped()) EndInput();
}

void KyViewerWindow::EndFrame() {
  if (!holding_) return;
  holding_ = false;
  list_->EndUpdate();
}

void KyViewerWindow::EndInput() {
  if (ended_) return;
  ended_ = true;
  // At its end a descriptor stays readable, so the notifier would go on firing.
  notifier_->setEnabled(false);
  frame_.stop();
  // The timer is stopped, so the last changes are released here, before the taskbar and the
  // outcome are brought up to date.
  EndFrame();
  taskbar_->refresh();
  // A read error takes precedence over the reader's own verdict.
  QString outcome = FromUtf8(reader_->Outcome());
  if (!readError_.isEmpty())
    outcome = tr("The input could not be read: %1").arg(readError_);
  else if (outcome.isEmpty())
    outcome = tr("Done: every part successful.");
  else
    outcome[0] = outcome[0].toUpper();
  outcome_->setText(outcome);
  Q_EMIT inputEnded();
}

}  // namespace ky
