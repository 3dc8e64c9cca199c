/*
 * Implements top-level forms and the application object on top of Qt. Showing a form makes its
 * widgets, places it, makes it visible and then fires OnShow. The application starts a Qt
 * application or uses the existing one, shows the main form and runs the event loop until that
 * form closes or Terminate is called. It destroys its forms before the Qt application, because
 * their widgets depend on it. A form tells an owning application when it closes and when it is
 * destroyed, so the main form pointer does not dangle.
 */
#include "sample/host/Forms.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <limits>

#include "sample/host/QtPeers.h"
#include "toolkit/core/Properties.h"
#include "toolkit/themes/Themes.h"

namespace ky {

namespace {

// Subtracts in 64 bits so that a very negative outer size cannot wrap, and gives 0 when the frame
// is larger than the outer size. An outer width of 320 with a frame of 16 leaves 304; an outer
// width of 10 leaves 0.
std::int32_t ClientExtent(std::int32_t outer, std::int32_t frame) {
  return static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{outer} - frame, 0));
}

// Built on the first call, so a RegisterManifest call made during the static initialization of
// another source finds the string ready.
std::string& Manifest() {
  static std::string manifest;
  return manifest;
}

[[maybe_unused]] const bool registered = [] {
  RegisterEnum<TPosition>({"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
                           "poScreenCenter", "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"});
  // Width and Height are bound to the form's own outer-size accessors, while ClientWidth and
  // ClientHeight go to the TControl ones, which for a form deal in the client area.
  Register<TCustomForm, TWinControl>({
      Prop("Width", &TCustomForm::Width, &TCustomForm::SetWidth),
      Prop("Height", &TCustomForm::Height, &TCustomForm::SetHeight),
      Prop("Caption", &TCustomForm::Caption, &TCustomForm::SetCaption).Default(""),
      // Read for texts that give the client size; the writer gives Width and Height.
      Prop("ClientHeight", &TControl::ClientHeight, &TControl::SetClientHeight).Stored(false),
      Prop("ClientWidth", &TControl::ClientWidth, &TControl::SetClientWidth).Stored(false),
      Republish("Color"),
      Prop("Font", &TCustomForm::Font),
      Prop("OldCreateOrder", &TCustomForm::OldCreateOrder, &TCustomForm::SetOldCreateOrder),
      Prop("Position", &TCustomForm::Position, &TCustomForm::SetPosition).Default(poDesigned),
      Republish("OnClick"),
      Prop("OnCreate", &TCustomForm::OnCreate, &TCustomForm::SetOnCreate),
      Prop("OnShow", &TCustomForm::OnShow, &TCustomForm::SetOnShow),
      Prop("PixelsPerInch", &TCustomForm::PixelsPerInch, &TCustomForm::SetPixelsPerInch),
      Prop("TextHeight", &TCustomForm::TextHeight, &TCustomForm::SetTextHeight),
  });
  Register<TForm, TCustomForm>({});
  return true;
}();

}  // namespace

// --- TCustomForm -------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* AOwner)
    : TWinControl(AOwner), font_(this, [this] {
        NotifyFontChanged(this);
        Invalidate();
      }) {
  font_.SetParentFont(false);
  SetVisible(false);
  // SetBounds takes the client size: an outer 320 by 240 becomes 304 by 201.
  SetBounds(0, 0, ClientExtent(320, FrameLeft + FrameRight), ClientExtent(240, FrameTop + FrameBottom));
}

TCustomForm::~TCustomForm() {
  // Cuts the link first, so that Qt events arriving while the base classes are torn down no longer
  // reach this control.
  DetachPeer(this);
  if (auto* app = dynamic_cast<TApplication*>(Owner())) app->FormDestroyed(this);
}

void TCustomForm::SetWidth(std::int32_t v) { TControl::SetWidth(ClientExtent(v, FrameLeft + FrameRight)); }

void TCustomForm::SetHeight(std::int32_t v) { TControl::SetHeight(ClientExtent(v, FrameTop + FrameBottom)); }

void TCustomForm::SetCaption(const std::string& v) {
  if (v == caption_) return;
  caption_ = v;
  if (QWidget* w = WidgetOf(this)) w->setWindowTitle(QString::fromStdString(caption_));
}

void TCustomForm::Show() {
  CreateWindowTree(this);
  // SetCaption reaches a widget only if one exists, so a caption set before the first Show is
  // applied here.
  if (QWidget* w = WidgetOf(this)) w->setWindowTitle(QString::fromStdString(caption_));
  // These four positions lead to the same placement on the screen; the other values keep Left and
  // Top.
  if (position_ == poScreenCenter || position_ == poDesktopCenter || position_ == poMainFormCenter ||
      position_ == poOwnerFormCenter)
    PlaceOnScreen();
  SetVisible(true);
  FocusFirstTabStop(this);
  // The offscreen platform has no stacking of windows to change.
  if (QWidget* w = WidgetOf(this); w != nullptr && QGuiApplication::platformName() != "offscreen") {
    w->raise();
    w->activateWindow();
  }
  DoShow();
}

void TCustomForm::Close() {
  SetVisible(false);
  if (auto* app = dynamic_cast<TApplication*>(Owner())) app->FormClosed(this);
}

void TCustomForm::DoCreate() {
  if (onCreate_) onCreate_(this);
}

void TCustomForm::DoShow() {
  if (onShow_) onShow_(this);
}

void TCustomForm::MissingField(const std::string& name) const {
  throw EInvalidOperation("Form " + Name() + " has no component named '" + name + "'");
}

// Centred on the available area of the primary screen (the screen metrics without one).
void TCustomForm::PlaceOnScreen() {
  std::int64_t x = 0, y = 0, w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      x = area.x();
      y = area.y();
      w = area.width();
      h = area.height();
    }
  const auto clamp32 = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
  };
  // Centring uses the outer size, but SetBounds takes the client size. On an area of 1920 by 1080
  // at 0,0, a 320 by 240 form goes to 800,420 with bounds of 304 by 201.
  SetBounds(clamp32(x + (w - Width()) / 2), clamp32(y + (h - Height()) / 2), TControl::Width(),
            TControl::Height());
}

// --- TApplication ------------------------------------------------------------------------

void RegisterManifest(std::string manifestXml) { Manifest() = std::move(manifestXml); }

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

TApplication::~TApplication() {
  DestroyForms();
  if (ownsQtApplication_) delete QCoreApplication::instance();
}

void TApplication::Initialize() {
  // QApplication keeps references to argc and argv, so they must outlive it; hence the statics.
  static int argc = 1;
  static char name[] = "kyprogress";
  static char* argv[] = {name, nullptr};
  Initialize(argc, argv);
}

void TApplication::Initialize(int& argc, char** argv) {
  if (QCoreApplication::instance() == nullptr) {
    // Without any display the program still runs, on the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
      qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
    ownsQtApplication_ = true;
  }
  InstallQtPeers();
  std::string manifest = Manifest();
  if (manifest.empty()) {
    QFile resource(QStringLiteral(":/manifest.xml"));
    if (resource.open(QIODevice::ReadOnly)) manifest = resource.readAll().toStdString();
  }
  ThemeServices().SetManifest(manifest);
  terminated_ = false;
}

void TApplication::Run() {
  if (mainForm_ != nullptr && !terminated_) {
    mainForm_->Show();
    // OnShow may already have closed the form or called Terminate. A quit before exec starts has
    // no effect, so entering the loop then would leave that request lost.
    if (!terminated_ && mainForm_ != nullptr && mainForm_->Visible() &&
        QCoreApplication::instance() != nullptr)
      QCoreApplication::exec();
  }
  DestroyForms();
  if (ownsQtApplication_) {
    delete QCoreApplication::instance();
    ownsQtApplication_ = false;
  }
}

void TApplication::Terminate() {
  // The flag covers a call made before the loop runs, the quit a call made inside it.
  terminated_ = true;
  if (QCoreApplication::instance() != nullptr) QCoreApplication::quit();
}

void TApplication::ProcessMessages() {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents();
}

void TApplication::FormClosed(TCustomForm* form) {
  if (form == mainForm_) Terminate();
}

void TApplication::FormDestroyed(TCustomForm* form) {
  if (form == mainForm_) mainForm_ = nullptr;
}

// The last made goes first, as an owner destroys what it owns.
void TApplication::DestroyForms() {
  while (ComponentCount() > 0) delete Components(ComponentCount() - 1);
  mainForm_ = nullptr;
}

namespace {
TApplication& TheApplication() {
  static TApplication application;
  return application;
}
}  // namespace

TApplication* Application = &TheApplication();

}  // namespace ky
