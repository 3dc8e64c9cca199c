// Forms and the application object.
//
// A form is a top-level window. Its size counts a fixed frame around the client area, the
// same on every platform and with or without a window manager: 8 pixels left, right and
// bottom and 31 pixels on top (border and caption). Width() and Height() of a form are the
// outer size; ClientWidth() and ClientHeight() the client area. Seen as a TControl (through
// a TControl or TWinControl pointer, and in alignment and painting), a form's size is its
// client area, which is also the size of the Qt window's content; Left() and Top() are the
// outer position.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sample/host/ControlFont.h"
#include "toolkit/controls/Controls.h"
#include "toolkit/core/FormText.h"
#include "toolkit/graphics/Font.h"

namespace ky {

enum TPosition : std::uint8_t {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter,
};

class TCustomForm : public TWinControl, public IFontControl {
public:
  static constexpr std::int32_t FrameLeft = 8, FrameRight = 8, FrameTop = 31, FrameBottom = 8;

  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;

  // The outer size, frame included; setting it keeps the frame and sizes the client area
  // (never below 0).
  std::int32_t Width() const { return TControl::Width() + FrameLeft + FrameRight; }
  std::int32_t Height() const { return TControl::Height() + FrameTop + FrameBottom; }
  void SetWidth(std::int32_t v);
  void SetHeight(std::int32_t v);

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v);
  TFont* Font() const override { return font_.Font(); }
  TPosition Position() const { return position_; }
  void SetPosition(TPosition v) { position_ = v; }
  // Stored for the form text; forms are laid out at 96 pixels per inch.
  bool OldCreateOrder() const { return oldCreateOrder_; }
  void SetOldCreateOrder(bool v) { oldCreateOrder_ = v; }
  std::int32_t PixelsPerInch() const { return pixelsPerInch_; }
  void SetPixelsPerInch(std::int32_t v) { pixelsPerInch_ = v; }
  std::int32_t TextHeight() const { return textHeight_; }
  void SetTextHeight(std::int32_t v) { textHeight_ = v; }

  const TNotifyEvent& OnCreate() const { return onCreate_; }
  void SetOnCreate(TNotifyEvent e) { onCreate_ = std::move(e); }
  const TNotifyEvent& OnShow() const { return onShow_; }
  void SetOnShow(TNotifyEvent e) { onShow_ = std::move(e); }
  const TNotifyEvent& OnDestroy() const { return onDestroy_; }
  void SetOnDestroy(TNotifyEvent e) { onDestroy_ = std::move(e); }

  // Makes the windows, places the form (poScreenCenter: centred on the screen) and shows it.
  void Show();
  // Hides the form; closing the application's main form ends Run.
  void Close();
  // Fires OnCreate; called once, after the form has been built from its description.
  virtual void DoCreate();

  void ParentFontChanged() override {}

protected:
  void DoShow();
  // Finds a component the description made, by name and class; EReadError-free lookups
  // for a form's fields after building. Raises EInvalidOperation when it is missing.
  template <typename T>
  T* Field(const std::string& name) const {
    auto* c = dynamic_cast<T*>(FindComponent(name));
    if (c == nullptr) MissingField(name);
    return c;
  }

private:
  [[noreturn]] void MissingField(const std::string& name) const;
  void PlaceOnScreen();

  std::string caption_;
  TControlFont font_;
  TPosition position_ = poDesigned;
  bool oldCreateOrder_ = false;
  std::int32_t pixelsPerInch_ = 96;
  std::int32_t textHeight_ = 13;
  TNotifyEvent onCreate_, onShow_, onDestroy_;
};

class TForm : public TCustomForm {
public:
  explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};

// Builds a form of class T owned by owner from the descriptions registered for T and its
// ancestors (RegisterFormText), then fires its OnCreate. A description that cannot be
// read raises EReadError and leaves nothing behind.
template <typename T>
T* NewForm(TComponent* owner) {
  static_assert(std::is_base_of_v<TCustomForm, T>);
  auto form = std::make_unique<T>(owner);
  InitInheritedComponent(form.get());
  form->DoCreate();
  return form.release();
}

// The program's application manifest, built into the program; Initialize hands it to the
// visual-styles service.
void RegisterManifest(std::string manifestXml);

class TApplication : public TComponent {
public:
  explicit TApplication(TComponent* AOwner = nullptr);
  ~TApplication() override;

  // Makes the Qt application when there is none (on the offscreen platform when the
  // environment names no display and no platform), installs Qt windows for the toolkit
  // and hands the registered manifest to the visual-styles service.
  void Initialize();
  void Initialize(int& argc, char** argv);

  // Creates a form owned by the application; `reference` holds it before its OnCreate
  // runs, and the first form created becomes the main form.
  template <typename T>
  void CreateForm(T*& reference) {
    static_assert(std::is_base_of_v<TCustomForm, T>);
    auto form = std::make_unique<T>(this);
    reference = form.get();
    try {
      InitInheritedComponent(form.get());
      if (mainForm_ == nullptr) mainForm_ = form.get();
      form->DoCreate();
    } catch (...) {
      if (mainForm_ == form.get()) mainForm_ = nullptr;
      reference = nullptr;
      throw;
    }
    form.release();
  }

  TCustomForm* MainForm() const { return mainForm_; }
  // Shows the main form and processes events until it is closed or Terminate is called;
  // then destroys the forms the application owns and the Qt application it made.
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Handles the events waiting now, without blocking.
  void ProcessMessages();

  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& v) { title_ = v; }

private:
  friend class TCustomForm;
  void FormClosed(TCustomForm* form);
  void FormDestroyed(TCustomForm* form);
  void DestroyForms();

  TCustomForm* mainForm_ = nullptr;
  bool terminated_ = false;
  bool ownsQtApplication_ = false;
  std::string title_;
};

extern TApplication* Application;

}  // namespace ky
