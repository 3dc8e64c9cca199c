// Helpers for the Qt tests: a form class with handlers the descriptions can name, building
// a shown form from a description, grabbing its window and finding controls in it.
#pragma once

#include <QApplication>
#include <QImage>
#include <QObject>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sample/host/ComCtrls.h"
#include "sample/host/ExtCtrls.h"
#include "sample/host/Forms.h"
#include "sample/host/QtPeers.h"
#include "sample/host/StdCtrls.h"

using namespace ky;

// A form whose handlers record what reached them; tests may add behaviour through the
// std::function members.
class TTestForm : public TForm {
public:
  explicit TTestForm(TComponent* AOwner) : TForm(AOwner) {}

  void ButtonClick(TObject* Sender) { clicks.push_back(dynamic_cast<TComponent*>(Sender)->Name()); }
  void ImageClick(TObject* Sender) { clicks.push_back(dynamic_cast<TComponent*>(Sender)->Name()); }
  void FormCreate(TObject*) { ++creates; }
  void ListCustomDrawSubItem(TCustomListView* Sender, TListItem* Item, std::int32_t SubItem,
                             TCustomDrawState State, bool& DefaultDraw) {
    drawn.push_back({Item->Index(), SubItem});
    if (customDraw) customDraw(Sender, Item, SubItem, State, DefaultDraw);
  }

  std::vector<std::string> clicks;
  int creates = 0;
  std::vector<std::pair<int, int>> drawn;  // (row, sub-item) in the order drawn
  TLVCustomDrawSubItemEvent customDraw;
};

// Registers TTestForm and the picture "test-stripes" (4 x 2: red, green, blue, white on
// top, black below) once.
void RegisterTestClasses();

// A form built from a description of class TTestForm, shown and painted.
std::unique_ptr<TTestForm> ShowForm(const std::string& text);

// Lets queued paints and events run.
void Settle();

// The form's window as the screen shows it.
QImage Grab(TCustomForm& form);

template <typename T>
T* Find(const TComponent& root, const std::string& name) {
  auto* c = dynamic_cast<T*>(root.FindComponent(name));
  if (c == nullptr) ADD_FAILURE() << "no " << name;
  return c;
}

// A point of a control's client area in the coordinates of its form's window.
QPoint InForm(const TControl* control, QPoint p);

// 0x00RRGGBB of a grabbed pixel and of a toolkit colour, for comparisons.
std::uint32_t Rgb(const QImage& image, int x, int y);
std::uint32_t Rgb(TColor color);

// Receives the addresses QDesktopServices hands to a scheme's handler.
class TUrlRecorder : public QObject {
  Q_OBJECT

public:
  std::vector<QUrl> urls;

public Q_SLOTS:
  void Open(const QUrl& url) { urls.push_back(url); }
};
