// KyTaskbarProgress: the com.canonical.Unity.LauncherEntry protocol, sent from a poll.
#include "widgets/KyTaskbarProgress.h"

#include <QAtomicInt>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>

namespace ky {

namespace {

constexpr int kTickMs = 100;  // one look a tick, so at most ten signals a second

// What the entry should show for a list as it is now.
struct TEntryState {
  double progress = 0.0;
  bool visible = false;
  bool urgent = false;
  TkyResourceStatus status = rsUnknown;
};

TEntryState StateOf(const TkyResourceStateList* list) {
  TEntryState s;
  if (list == nullptr || list->Count() == 0) return s;
  const std::int64_t total = list->TotalSize();
  const std::int64_t done = list->GetTotalProcessed();
  if (total > 0) s.progress = std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0);
  s.status = list->GetStatus();
  s.urgent = list->StatusCount(rsFailed) > 0;
  const bool endedBadly = s.urgent || list->StatusCount(rsTerminated) > 0;
  s.visible = list->StatusCount(rsProcess) > 0 || (!endedBadly && done > 0 && done < total);
  return s;
}

// Progress a dock can show differently: a thousandth of the whole.
bool Moved(double a, double b) { return a < b ? b - a >= 0.001 : a - b >= 0.001; }

}  // namespace

KyTaskbarProgress::KyTaskbarProgress(const QString& desktopFileName, QObject* parent)
    : QObject(parent), desktopFileName_(desktopFileName) {
  if (desktopFileName_.isEmpty()) desktopFileName_ = QGuiApplication::desktopFileName();
  if (desktopFileName_.endsWith(QLatin1String(".desktop")))
    desktopFileName_.chop(static_cast<int>(qstrlen(".desktop")));
  // Each object signals from a path of its own, so that two of them in one program do not
  // read as one sender.
  static QAtomicInt next;
  path_ = QStringLiteral("/org/kyprogress/LauncherEntry/%1").arg(next.fetchAndAddRelaxed(1));
  timer_ = new QTimer(this);
  timer_->setInterval(kTickMs);
  connect(timer_, &QTimer::timeout, this, &KyTaskbarProgress::refresh);
}

KyTaskbarProgress::~KyTaskbarProgress() {
  if (visible_) Send(progress_, false, false);
}

QString KyTaskbarProgress::appUri() const {
  return QStringLiteral("application://") + desktopFileName_ + QStringLiteral(".desktop");
}

void KyTaskbarProgress::setStateList(TkyResourceStateList* list) {
  list_ = list;
  if (list_ == nullptr) {
    timer_->stop();
    if (visible_ || urgent_) Send(progress_, false, false);
    return;
  }
  timer_->start();
  refresh();
}

void KyTaskbarProgress::refresh() {
  const TEntryState now = StateOf(list_);
  const bool changedState =
      !anySent_ || now.visible != visible_ || now.urgent != urgent_ || now.status != status_;
  status_ = now.status;
  if (changedState) {
    Send(now.progress, now.visible, now.urgent);
    return;
  }
  // A hidden entry shows no progress: nothing to say until it shows again.
  if (!now.visible || !Moved(now.progress, progress_)) return;
  if (sinceSent_.isValid() && sinceSent_.elapsed() < kTickMs) return;  // the next tick sends it
  Send(now.progress, now.visible, now.urgent);
}

void KyTaskbarProgress::Send(double progress, bool visible, bool urgent) {
  progress_ = progress;
  visible_ = visible;
  urgent_ = urgent;
  anySent_ = true;
  sinceSent_.start();
  QDBusMessage message = QDBusMessage::createSignal(
      path_, QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
  QVariantMap properties;
  properties.insert(QStringLiteral("progress"), progress);
  properties.insert(QStringLiteral("progress-visible"), visible);
  properties.insert(QStringLiteral("urgent"), urgent);
  message << appUri() << properties;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) bus.send(message);
  Q_EMIT sent();
}

}  // namespace ky
