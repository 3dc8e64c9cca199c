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
      case QAccessible::Description:
        return KyProgressDescription(QAccessibleWidget::text(type),
                                     KyProgressSummary(Progress()->stateList()));
      default: return QAccessibleWidget::text(type);
    }
  }

  // The value is the progress itself: read only.
  QVariant currentValue() const override { return KyProgressPercent(Progress()->stateList()); }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return 100; }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 1; }

private:
  KyProgressWidget* Progress() const { return static_cast<KyProgressWidget*>(widget()); }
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
