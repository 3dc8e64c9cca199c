// KyTaskbarProgress against a real session bus: a receiver on a connection of its own reads
// the launcher entry signals as a dock would. Run under dbus-run-session.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <QVariantMap>

#include <memory>
#include <string>
#include <vector>

#include "model/kyResourceState.h"
#include "widgets/KyTaskbarProgress.h"

using namespace ky;

namespace {

struct TUpdate {
  QString uri;
  double progress;
  bool visible;
  bool urgent;
};

// What a dock hears: every Update of the launcher entry interface, from anyone.
class TDock : public QObject {
  Q_OBJECT

public:
  TDock() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("dock"))) {
    connected_ = bus_.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                              QStringLiteral("Update"), this, SLOT(Update(QString, QVariantMap)));
  }
  ~TDock() override { QDBusConnection::disconnectFromBus(QStringLiteral("dock")); }

  bool Connected() const { return connected_ && bus_.isConnected(); }
  std::vector<TUpdate> updates;

  // Runs the event loop until `count` updates have come or `ms` milliseconds have passed.
  bool WaitFor(std::size_t count, int ms = 2000) {
    QElapsedTimer timer;
    timer.start();
    while (updates.size() < count && timer.elapsed() < ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(1);
    }
    return updates.size() >= count;
  }
  // Runs the event loop for `ms` milliseconds.
  void Run(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(1);
    }
  }

public Q_SLOTS:
  void Update(const QString& uri, const QVariantMap& properties) {
    updates.push_back({uri, properties.value(QStringLiteral("progress")).toDouble(),
                       properties.value(QStringLiteral("progress-visible")).toBool(),
                       properties.value(QStringLiteral("urgent")).toBool()});
  }

private:
  QDBusConnection bus_;
  bool connected_ = false;
};

class Taskbar : public ::testing::Test {
protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
      GTEST_SKIP() << "no session bus: run under dbus-run-session";
    dock = std::make_unique<TDock>();
    ASSERT_TRUE(dock->Connected());
    list.InitItems(4, 4000);
  }

  TkyResourceStateList list;
  std::unique_ptr<TDock> dock;
};

TEST_F(Taskbar, ARunningOperationShowsItsShareOnTheEntry) {
  KyTaskbarProgress entry(QStringLiteral("org.example.Copier.desktop"));
  list.SetStatus(list.Items(0), rsProcess);
  list.SetProcessed(list.Items(0), 1000);
  list.SetProcessed(list.Items(1), 600);
  entry.setStateList(&list);
  ASSERT_TRUE(dock->WaitFor(1));
  const TUpdate& u = dock->updates.back();
  EXPECT_EQ(u.uri, QStringLiteral("application://org.example.Copier.desktop"));
  EXPECT_DOUBLE_EQ(u.progress, 0.4);
  EXPECT_TRUE(u.visible);
  EXPECT_FALSE(u.urgent);
}

// A failed part makes the entry urgent at the next look, whatever the rate limit.
TEST_F(Taskbar, AFailedPartMakesTheEntryUrgent) {
  KyTaskbarProgress entry(QStringLiteral("org.example.Copier"));
  list.SetStatus(list.Items(0), rsProcess);
  list.SetStatus(list.Items(1), rsProcess);
  entry.setStateList(&list);
  ASSERT_TRUE(dock->WaitFor(1));
  list.SetStatus(list.Items(1), rsFailed);
  entry.refresh();
  ASSERT_TRUE(dock->WaitFor(2));
  EXPECT_TRUE(dock->updates.back().urgent);
  EXPECT_TRUE(dock->updates.back().visible) << "part 0 is still in process";
}

// The progress of a busy operation reaches the entry at most ten times a second.
TEST_F(Taskbar, ProgressIsSentAtMostTenTimesASecond) {
  KyTaskbarProgress entry(QStringLiteral("org.example.Copier"));
  list.SetStatus(list.Items(0), rsProcess);
  entry.setStateList(&list);
  QElapsedTimer timer;
  timer.start();
  std::int64_t amount = 0;
  while (timer.elapsed() < 1000) {
    list.SetProcessed(list.Items(0), ++amount % 1000);
    entry.refresh();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  dock->Run(300);
  // One for the first look, then at most one per tenth of a second over 1.3 seconds.
  EXPECT_LE(dock->updates.size(), 15u);
  EXPECT_GE(dock->updates.size(), 2u);
}

// The progress goes away when the operation ends, and when the object goes.
TEST_F(Taskbar, TheEntryIsClearedAtTheEndAndWhenTheObjectGoes) {
  {
    KyTaskbarProgress entry(QStringLiteral("org.example.Copier"));
    list.SetStatus(list.Items(0), rsProcess);
    entry.setStateList(&list);
    ASSERT_TRUE(dock->WaitFor(1));
    EXPECT_TRUE(dock->updates.back().visible);
    for (int i = 0; i < list.Count(); ++i) {
      list.SetProcessed(list.Items(i), 1000);
      list.SetStatus(list.Items(i), rsSuccess);
    }
    entry.refresh();
    ASSERT_TRUE(dock->WaitFor(2));
    EXPECT_FALSE(dock->updates.back().visible);
    EXPECT_DOUBLE_EQ(dock->updates.back().progress, 1.0);

    list.SetStatus(list.Items(2), rsProcess);
    entry.refresh();
    ASSERT_TRUE(dock->WaitFor(3));
    EXPECT_TRUE(dock->updates.back().visible);
  }
  ASSERT_TRUE(dock->WaitFor(4)) << "the object went without clearing the entry";
  EXPECT_FALSE(dock->updates.back().visible);
}

}  // namespace

#include "TaskbarTest.moc"
