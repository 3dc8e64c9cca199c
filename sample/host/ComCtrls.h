// The list view in report style, with custom drawing of its cells.
//
// Cell rectangles, the list view's Canvas and InvalidateRect on its window all use the
// coordinates of the area that shows the rows (below the column headers): (0, 0) is the
// top-left corner of the first column of the first row when nothing is scrolled.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sample/host/ControlFont.h"
#include "toolkit/controls/Controls.h"
#include "toolkit/core/Collections.h"

namespace ky {

class TCustomListView;

enum TViewStyle : std::uint8_t { vsIcon, vsSmallIcon, vsList, vsReport };

enum TCustomDrawStateFlag : std::uint8_t {
  cdsSelected,
  cdsGrayed,
  cdsDisabled,
  cdsChecked,
  cdsFocused,
  cdsDefault,
  cdsHot,
  cdsMarked,
  cdsIndeterminate,
};
using TCustomDrawState = TSet<TCustomDrawStateFlag, std::uint16_t>;

// A column: its header text and width in pixels.
class TListColumn : public TCollectionItem {
public:
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v);
  std::int32_t Width() const { return width_; }
  void SetWidth(std::int32_t v);  // negative widths are taken as 0

  void Assign(const TPersistent* Source) override;

private:
  void Changed();
  std::string caption_;
  std::int32_t width_ = 50;
};

// A row: its caption (first column) and the texts of the further columns.
class TListItem : public TCollectionItem {
public:
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& v);
  const std::vector<std::string>& SubItems() const { return subItems_; }
  void SetSubItems(const std::vector<std::string>& v);

  void Assign(const TPersistent* Source) override;

private:
  void Changed();
  std::string caption_;
  std::vector<std::string> subItems_;
};

// The columns and the rows of a list view; every change reaches the view.
class TListColumns : public TCollection {
public:
  explicit TListColumns(TCustomListView* owner);
  TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }
  TListColumn* Items(int index) const { return static_cast<TListColumn*>(TCollection::Items(index)); }
  void ItemChanged() { Update(nullptr); }

protected:
  void Update(TCollectionItem* item) override;

private:
  TCustomListView* owner_;
};

class TListItems : public TCollection {
public:
  explicit TListItems(TCustomListView* owner);
  TListItem* Add() { return static_cast<TListItem*>(TCollection::Add()); }
  TListItem* Items(int index) const { return static_cast<TListItem*>(TCollection::Items(index)); }
  void ItemChanged() { Update(nullptr); }

protected:
  void Update(TCollectionItem* item) override;

private:
  TCustomListView* owner_;
};

// SubItem is the column being drawn (0: the item's caption). DefaultDraw is true on entry;
// a handler that paints the cell itself on the list view's Canvas sets it to false, and
// the list view then shows what the handler painted instead of drawing the cell.
using TLVCustomDrawSubItemEvent =
    std::function<void(TCustomListView* Sender, TListItem* Item, std::int32_t SubItem, TCustomDrawState State,
                       bool& DefaultDraw)>;

class TCustomListView : public TWinControl, public IFontControl {
public:
  explicit TCustomListView(TComponent* AOwner);
  ~TCustomListView() override;

  TListColumns* Columns() const { return columns_.get(); }
  TListItems* Items() const { return items_.get(); }
  TViewStyle ViewStyle() const { return viewStyle_; }
  void SetViewStyle(TViewStyle v);  // rows and columns are shown in report style always
  bool GridLines() const { return gridLines_; }
  void SetGridLines(bool v);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v);
  bool RowSelect() const { return rowSelect_; }
  void SetRowSelect(bool v);
  TFont* Font() const override { return font_.Font(); }
  bool ParentFont() const { return font_.ParentFont(); }
  void SetParentFont(bool v) { font_.SetParentFont(v); }
  void SetColor(TColor v) override;  // the background of the rows

  // Paints on the list view's own surface. Valid during OnCustomDrawSubItem, clipped to
  // the cell being drawn; outside that event it paints nothing.
  TCanvas* Canvas() const { return canvas_.get(); }

  const TLVCustomDrawSubItemEvent& OnCustomDrawSubItem() const { return onCustomDrawSubItem_; }
  void SetOnCustomDrawSubItem(TLVCustomDrawSubItemEvent e) { onCustomDrawSubItem_ = std::move(e); }

  // The height of a row in pixels, from the font.
  std::int32_t RowHeight() const;
  // The rectangle of a cell (subItem 0 and LVIR_BOUNDS: the whole row), as the list view
  // paints it; false for a row or column that does not exist.
  bool SubItemRect(std::int32_t row, std::int32_t subItem, TRect& rect) const;

  // Fires OnCustomDrawSubItem when assigned; DefaultDraw stays true otherwise.
  virtual void DoCustomDrawSubItem(TListItem* item, std::int32_t subItem, TCustomDrawState state,
                                   bool& defaultDraw);

  void ParentFontChanged() override { font_.FollowParent(); }

  // The columns, rows or a setting changed: the window shows them again.
  void ContentChanged();

protected:
  void ParentWindowChanged() override;

private:
  std::unique_ptr<TListColumns> columns_;
  std::unique_ptr<TListItems> items_;
  std::unique_ptr<TCanvas> canvas_;
  TViewStyle viewStyle_ = vsIcon;
  bool gridLines_ = false;
  bool readOnly_ = false;
  bool rowSelect_ = false;
  TControlFont font_;
  TLVCustomDrawSubItemEvent onCustomDrawSubItem_;
};

class TListView : public TCustomListView {
public:
  explicit TListView(TComponent* AOwner) : TCustomListView(AOwner) {}
};

// Which part of a cell ListView_GetSubItemRect gives: the whole cell (LVIR_BOUNDS, for
// sub-item 0 the whole row), the icon (an empty rectangle at the cell's left edge: list
// views of this toolkit have no icons) or the text (LVIR_LABEL, the cell).
enum : std::int32_t { LVIR_BOUNDS = 0, LVIR_ICON = 1, LVIR_LABEL = 2 };

// The rectangle of a row's sub-item in the list view's coordinates (above). False, with
// rect untouched, for a window that is not a list view, a row or sub-item that does not
// exist, an unknown code or no rect.
bool ListView_GetSubItemRect(HWND window, std::int32_t row, std::int32_t subItem, std::int32_t code,
                             TRect* rect);

}  // namespace ky
