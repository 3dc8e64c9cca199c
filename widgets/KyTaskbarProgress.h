// KyTaskbarProgress: a list's total on the program's taskbar or dock entry.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include "kyProgressWidgetsExport.h"
#include "model/kyResourceState.h"

class QTimer;

namespace ky {

// Mirrors the total of a list on the desktop's launcher entry of the program (its taskbar or
// dock icon) through the com.canonical.Unity.LauncherEntry D-Bus signal Update, which KDE
// Plasma's task manager, Ubuntu's and GNOME's Dash to Dock, Plank and others read: the share
// done ("progress", 0.0 to 1.0), shown while the operation runs ("progress-visible"), and
// "urgent" while any part failed.
//
// The object looks at its list every 100 ms (a list has one change handler, which stays the
// program's) and sends what changed: at most ten signals a second for the progress, and one
// at once for every change of the whole's status, of the visibility or of the urgency. The
// operation runs while a part is in process, or while some progress is made and not all of
// it, no part having ended badly; it has ended otherwise, and the progress is hidden. Without
// a session bus nothing is sent and nothing fails.
class KY_WIDGETS_EXPORT KyTaskbarProgress : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString desktopFileName READ desktopFileName CONSTANT)
  Q_PROPERTY(double progress READ progress NOTIFY sent)
  Q_PROPERTY(bool progressVisible READ progressVisible NOTIFY sent)
  Q_PROPERTY(bool urgent READ urgent NOTIFY sent)

public:
  // desktopFileName names the program's desktop entry, with or without ".desktop"
  // ("org.example.Downloads"); empty takes QGuiApplication::desktopFileName().
  explicit KyTaskbarProgress(const QString& desktopFileName = {}, QObject* parent = nullptr);
  // Hides the progress on the entry.
  ~KyTaskbarProgress() override;

  QString desktopFileName() const { return desktopFileName_; }
  // "application://NAME.desktop", as the entry is addressed.
  QString appUri() const;

  TkyResourceStateList* stateList() const { return list_; }
  // Mirrors another list, not owned: it must outlive its time here. nullptr hides the
  // progress.
  void setStateList(TkyResourceStateList* list);

  // What the entry shows, as last sent.
  double progress() const { return progress_; }
  bool progressVisible() const { return visible_; }
  bool urgent() const { return urgent_; }

  // Looks at the list now rather than at the next tick; within the limit of ten signals a
  // second, a change of the progress alone may wait for the tick.
  void refresh();

Q_SIGNALS:
  // An Update signal went out (or would have, without a session bus).
  void sent();

private:
  void Send(double progress, bool visible, bool urgent);

  QString desktopFileName_;
  QString path_;
  TkyResourceStateList* list_ = nullptr;
  QTimer* timer_ = nullptr;
  QElapsedTimer sinceSent_;
  bool anySent_ = false;
  double progress_ = 0.0;
  bool visible_ = false;
  bool urgent_ = false;
  TkyResourceStatus status_ = rsUnknown;
};

}  // namespace ky
