// The accessible interface of KyProgressWidget.
#include "widgets/KyProgressAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "widgets/KyProgressWidget.h"

namespace ky {

namespace {

class KyProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
  explicit KyProgressAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::ProgressBar) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text type) const override {
    switch (type) {
      case QAccessible::Value: return KyProgressSummary(Progress()->stateList());
      case QAccessible::Name: {
        const QString name = QAccessibleWidget::text(type);
        return name.isEmpty() ? QStringLiteral("Progress") : name;
      }
      // The programmer's description is kept and the summary follows it, so that a description
      // given for the bar's purpose never hides its progress.
      // With the time left, which a reader asks for; announcements keep to the summary without
      // it, which changes only with the parts (KyProgressWidget::AnnounceDescription).
      case QAccessible::Description: {
        KyProgressWidget* progress = Progress();
        TkyProgressRates* rates = progress->rates();
        rates->Sample();
        return KyProgressDescription(QAccessibleWidget::text(type),
                                     KyProgressSummary(progress->stateList(), rates, progress->locale()));
      }
      default: return QAccessibleWidget::text(type);
    }
  }

  // The value is the progress itself: read only. A busy bar has a range of 0 to 0, as a busy
  // QProgressBar has, which assistive technology reads as busy rather than as 0 %.
  QVariant currentValue() const override { return Busy() ? 0 : KyProgressPercent(Progress()->stateList()); }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return Busy() ? 0 : 100; }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 1; }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.busy = Busy();
    return state;
  }

private:
  KyProgressWidget* Progress() const { return static_cast<KyProgressWidget*>(widget()); }
  bool Busy() const { return Progress()->stateList()->Busy(); }
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
  if (className == QLatin1String(KyProgressWidget::staticMetaObject.className()) && object != nullptr &&
      qobject_cast<KyProgressWidget*>(object) != nullptr)
    return new KyProgressAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

}  // namespace

void KyInstallProgressAccessibleFactory() {
  static const bool installed = (QAccessible::installFactory(Factory), true);
  (void)installed;
}

}  // namespace ky
