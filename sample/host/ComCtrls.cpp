/*
 * Holds the contents of a list view and computes where its cells lie. A changed column or item
 * calls ItemChanged on the collection it belongs to, whose Update calls the view's ContentChanged,
 * and that reloads the window. The setters defined here return early on an equal value, so they
 * cause no needless reload. SubItemRect does the cell arithmetic from column widths, row height,
 * grid lines and scroll offset; ListView_GetSubItemRect adds the part codes for callers that hold
 * only a window handle.
 */
#include "sample/host/ComCtrls.h"

#include <algorithm>

#include "sample/host/QtPeers.h"
#include "toolkit/core/Properties.h"

namespace ky {

namespace {

// Runs during static initialization. Enum names are matched by position, so they must keep the
// order of the enumerators, and a Default has to agree with the initial value of its field, such
// as 50 for width_.
[[maybe_unused]] const bool registered = [] {
  RegisterEnum<TViewStyle>({"vsIcon", "vsSmallIcon", "vsList", "vsReport"});
  RegisterEnum<TCustomDrawStateFlag>({"cdsSelected", "cdsGrayed", "cdsDisabled", "cdsChecked", "cdsFocused",
                                      "cdsDefault", "cdsHot", "cdsMarked", "cdsIndeterminate"});
  Register<TListColumn, TPersistent>({
      Prop("Caption", &TListColumn::Caption, &TListColumn::SetCaption).Default(""),
      Prop("Width", &TListColumn::Width, &TListColumn::SetWidth).Default(50),
  });
  Register<TListItem, TPersistent>({
      Prop("Caption", &TListItem::Caption, &TListItem::SetCaption).Default(""),
      Prop("SubItems", &TListItem::SubItems, &TListItem::SetSubItems),
  });
  Register<TCustomListView, TWinControl>({});
  Register<TListView, TCustomListView>({
      Republish("Align"),
      Republish("Color"),
      Collection("Columns", &TListView::Columns),
      Prop("Font", &TListView::Font).Stored([](const TListView& v) { return !v.ParentFont(); }),
      Prop("GridLines", &TListView::GridLines, &TListView::SetGridLines).Default(false),
      Collection("Items", &TListView::Items),
      Prop("ParentFont", &TListView::ParentFont, &TListView::SetParentFont).Default(true),
      Prop("ReadOnly", &TListView::ReadOnly, &TListView::SetReadOnly).Default(false),
      Prop("RowSelect", &TListView::RowSelect, &TListView::SetRowSelect).Default(false),
      Republish("TabOrder"),
      Prop("ViewStyle", &TListView::ViewStyle, &TListView::SetViewStyle).Default(vsIcon),
      Republish("Visible"),
      Republish("OnClick"),
      Prop("OnCustomDrawSubItem", &TListView::OnCustomDrawSubItem, &TListView::SetOnCustomDrawSubItem),
  });
  return true;
}();

template <typename Owner>
void NotifyCollection(TCollection* collection) {
  // For an item with no collection, or one in a collection of another class, the cast gives null
  // and nobody is told.
  if (auto* owner = dynamic_cast<Owner*>(collection)) owner->ItemChanged();
}

}  // namespace

// --- Columns and items ---------------------------------------------------------------------

void TListColumn::SetCaption(const std::string& v) {
  if (v == caption_) return;
  caption_ = v;
  Changed();
}

void TListColumn::SetWidth(std::int32_t v) {
  // Clamped before the comparison, so -5 on a column of width 0 counts as no change.
  v = std::max(v, 0);
  if (v == width_) return;
  width_ = v;
  Changed();
}

void TListColumn::Assign(const TPersistent* Source) {
  const auto* other = dynamic_cast<const TListColumn*>(Source);
  if (other == nullptr) {
    TCollectionItem::Assign(Source);
    return;
  }
  // The fields are written directly rather than through the setters, so the view reloads once and
  // not once per field.
  caption_ = other->caption_;
  width_ = other->width_;
  Changed();
}

void TListColumn::Changed() { NotifyCollection<TListColumns>(Collection()); }

void TListItem::SetCaption(const std::string& v) {
  if (v == caption_) return;
  caption_ = v;
  Changed();
}

void TListItem::SetSubItems(const std::vector<std::string>& v) {
  if (v == subItems_) return;
  subItems_ = v;
  Changed();
}

void TListItem::Assign(const TPersistent* Source) {
  const auto* other = dynamic_cast<const TListItem*>(Source);
  if (other == nullptr) {
    TCollectionItem::Assign(Source);
    return;
  }
  caption_ = other->caption_;
  subItems_ = other->subItems_;
  Changed();
}

void TListItem::Changed() { NotifyCollection<TListItems>(Collection()); }

TListColumns::TListColumns(TCustomListView* owner)
    : TCollection(TCollection::ItemClass<TListColumn>()), owner_(owner) {}

void TListColumns::Update(TCollectionItem*) { owner_->ContentChanged(); }

TListItems::TListItems(TCustomListView* owner)
    : TCollection(TCollection::ItemClass<TListItem>()), owner_(owner) {}

void TListItems::Update(TCollectionItem*) { owner_->ContentChanged(); }

// --- TCustomListView -----------------------------------------------------------------------

TCustomListView::TCustomListView(TComponent* AOwner)
    : TWinControl(AOwner),
      columns_(std::make_unique<TListColumns>(this)),
      items_(std::make_unique<TListItems>(this)),
      canvas_(std::make_unique<TCanvas>()),
      font_(this, [this] { ContentChanged(); }) {
  SetColor(clWindow);
  SetBounds(0, 0, 250, 150);
}

TCustomListView::~TCustomListView() {
  // Comes first, while the collections that the window shows still exist.
  DetachPeer(this);
  // The collections go first and must not reach a half-destroyed view.
  items_.reset();
  columns_.reset();
}

void TCustomListView::SetViewStyle(TViewStyle v) {
  if (v == viewStyle_) return;
  viewStyle_ = v;
  ContentChanged();
}

void TCustomListView::SetGridLines(bool v) {
  if (v == gridLines_) return;
  gridLines_ = v;
  ContentChanged();
}

void TCustomListView::SetReadOnly(bool v) {
  if (v == readOnly_) return;
  readOnly_ = v;
  ContentChanged();
}

void TCustomListView::SetRowSelect(bool v) {
  if (v == rowSelect_) return;
  rowSelect_ = v;
  ContentChanged();
}

void TCustomListView::SetColor(TColor v) {
  if (v == Color()) return;
  TWinControl::SetColor(v);
  ContentChanged();
}

void TCustomListView::ContentChanged() {
  // Reset clears the pointer before it deletes the collection, so an Update sent by a collection
  // being destroyed finds null here and stops.
  if (items_ == nullptr || columns_ == nullptr) return;
  ReloadListView(this);
}

// A line height of 13 pixels, for example, gives rows of 17.
std::int32_t TCustomListView::RowHeight() const { return FontLineHeight(*Font(), 13) + 4; }

bool TCustomListView::SubItemRect(std::int32_t row, std::int32_t subItem, TRect& rect) const {
  // Checked before anything is written, so a failed call leaves rect as it was.
  if (row < 0 || row >= items_->Count() || subItem < 0 || subItem >= columns_->Count()) return false;
  TPoint scroll;
  ListViewScrollOffset(this, scroll);
  // Each grid line takes the last pixel column and row of its cell.
  const std::int64_t grid = gridLines_ ? 1 : 0;
  const std::int64_t height = RowHeight();
  // Summed in 64 bits, because a few very wide columns together can exceed 32. Example with widths
  // 50, 80 and 70, grid lines, row height 17 and no scrolling: sub-item 1 of row 2 runs from 50 to
  // 129 across and from 34 to 50 down.
  std::int64_t left = 0;
  for (std::int32_t i = 0; i < subItem; ++i) left += columns_->Items(i)->Width();
  std::int64_t right = left + columns_->Items(subItem)->Width();
  // Sub-item 0 stands for the whole row, so the other columns are added: in the same example it
  // ends at 199.
  if (subItem == 0)
    for (std::int32_t i = 1; i < columns_->Count(); ++i) right += columns_->Items(i)->Width();
  const std::int64_t top = std::int64_t{row} * height;
  const auto clamp32 = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
  };
  // The max keeps a column of width 0 from ending left of its start once the grid pixel is taken
  // off: at 50 it gives 50 to 50, not 50 to 49.
  rect = TRect{clamp32(left - scroll.X), clamp32(top - scroll.Y),
               clamp32(std::max(left, right - grid) - scroll.X),
               clamp32(std::max(top, top + height - grid) - scroll.Y)};
  return true;
}

void TCustomListView::DoCustomDrawSubItem(TListItem* item, std::int32_t subItem, TCustomDrawState state,
                                          bool& defaultDraw) {
  if (onCustomDrawSubItem_) onCustomDrawSubItem_(this, item, subItem, state, defaultDraw);
}

void TCustomListView::ParentWindowChanged() {
  TWinControl::ParentWindowChanged();
  // The parent's font is taken over before the window is created, so the window starts out with
  // it. A window is created here only when the parent already has one.
  font_.FollowParent();
  if (Parent() != nullptr && Parent()->HandleAllocated()) CreateWindowTree(this);
}

bool ListView_GetSubItemRect(HWND window, std::int32_t row, std::int32_t subItem, std::int32_t code,
                             TRect* rect) {
  auto* view = dynamic_cast<TCustomListView*>(FindControl(window));
  if (view == nullptr || rect == nullptr) return false;
  if (code != LVIR_BOUNDS && code != LVIR_LABEL && code != LVIR_ICON) return false;
  // Worked out in a local, so that the caller's rect is written only on success.
  TRect r;
  if (!view->SubItemRect(row, subItem, r)) return false;
  if (subItem == 0 && code != LVIR_BOUNDS) {
    // The caption's own cell, not the whole row.
    TRect first;
    TCustomListView& v = *view;
    // Rebuilt from the column width, since r spans all columns here. A first column 50 wide with
    // grid lines gives 49; one of width 0 would give -1, hence the floor at 0 below.
    std::int32_t width = v.Columns()->Items(0)->Width() - (v.GridLines() ? 1 : 0);
    first = TRect{r.Left, r.Top, WrapAdd(r.Left, std::max(width, 0)), r.Bottom};
    r = first;
  }
  if (code == LVIR_ICON) r.Right = r.Left;
  *rect = r;
  return true;
}

}  // namespace ky
