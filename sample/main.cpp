/*
 * Shows one set of progress in eight bars by editing a single state list and copying it to the
 * others. Static initialisation registers the form class, its handlers and its stored text; Loaded
 * then fills the component pointers, which must happen before a handler uses them. The button
 * handlers write fixed amounts into the first bar's list and end with SyncStateLists. For the list
 * view, a custom-draw handler has three of the bars paint into cells, and a change handler
 * invalidates those cells so that they are painted again.
 */
#include "sample/main.h"

#include "sample/EmbeddedFiles.h"
#include "toolkit/core/FormText.h"
#include "toolkit/core/Properties.h"

using namespace ky;

TForm1* Form1 = nullptr;

namespace {

// The constant is never read; its initialiser runs the registration during static initialisation,
// so no explicit call is needed.
[[maybe_unused]] const bool registered = [] {
  // The stored form text refers to handlers by these strings, so renaming one means changing both
  // places.
  Register<TForm1, TkyDemoBaseForm>({
      Method("FormCreate", &TForm1::FormCreate),
      Method("btnInitClick", &TForm1::btnInitClick),
      Method("btnOneClick", &TForm1::btnOneClick),
      Method("btnTwoClick", &TForm1::btnTwoClick),
      Method("btnThreeClick", &TForm1::btnThreeClick),
      Method("ListViewCustomDrawSubItem", &TForm1::ListViewCustomDrawSubItem),
      Method("kyListViewProgressBar1Changed", &TForm1::kyListViewProgressBar1Changed),
  });
  RegisterFormText<TForm1>(EmbeddedFile("main.form").Text(), "main.form");
  return true;
}();

// The rows whose "Progress" cell a hidden bar paints.
constexpr std::int32_t kProgressRows[] = {0, 2, 4};

}  // namespace

void RegisterSampleManifest() { RegisterManifest(EmbeddedFile("kyprogress-sample.manifest").Text()); }

TForm1::TForm1(TComponent* AOwner) : TkyDemoBaseForm(AOwner) {}

void TForm1::Loaded() {
  TkyDemoBaseForm::Loaded();
  kyProgressBar1 = Field<TkyProgressBar>("kyProgressBar1");
  kyProgressBar2 = Field<TkyProgressBar>("kyProgressBar2");
  kyProgressBar3 = Field<TkyProgressBar>("kyProgressBar3");
  kyProgressBar4 = Field<TkyProgressBar>("kyProgressBar4");
  kyProgressBar5 = Field<TkyProgressBar>("kyProgressBar5");
  kyListViewProgressBar1 = Field<TkyProgressBar>("kyListViewProgressBar1");
  kyListViewProgressBar2 = Field<TkyProgressBar>("kyListViewProgressBar2");
  kyListViewProgressBar3 = Field<TkyProgressBar>("kyListViewProgressBar3");
  Label1 = Field<TLabel>("Label1");
  Label2 = Field<TLabel>("Label2");
  Label3 = Field<TLabel>("Label3");
  Label4 = Field<TLabel>("Label4");
  Label5 = Field<TLabel>("Label5");
  Label6 = Field<TLabel>("Label6");
  Label7 = Field<TLabel>("Label7");
  Label8 = Field<TLabel>("Label8");
  Bevel1 = Field<TBevel>("Bevel1");
  Bevel2 = Field<TBevel>("Bevel2");
  btnInit = Field<TButton>("btnInit");
  btnOne = Field<TButton>("btnOne");
  btnTwo = Field<TButton>("btnTwo");
  btnThree = Field<TButton>("btnThree");
  ListView = Field<TListView>("ListView");
}

void TForm1::FormCreate(TObject* Sender) {
  (void)Sender;
  // Gives all eight bars their five parts at the start. Null is fine as the sender because the
  // handler ignores it.
  btnInitClick(nullptr);
}

void TForm1::btnInitClick(TObject* Sender) {
  (void)Sender;
  TkyResourceStateList* L = kyProgressBar1->GetStateList();
  L->Clear();
  L->InitItems(5, 5000);
  SyncStateLists();
}

void TForm1::btnOneClick(TObject* Sender) {
  (void)Sender;
  TkyResourceStateList* L = kyProgressBar1->GetStateList();
  // Items 0 to 4 exist because btnInitClick made five. Item 2 gets an amount here but no status,
  // and neither does item 4.
  L->SetProcessed(L->Items(0), 120);
  L->SetProcessed(L->Items(1), 100);
  L->SetProcessed(L->Items(2), 50);
  L->SetProcessed(L->Items(3), 200);
  L->SetProcessed(L->Items(4), 130);
  L->SetStatus(L->Items(0), rsProcess);
  L->SetStatus(L->Items(1), rsErrors);
  L->SetStatus(L->Items(3), rsFailed);
  SyncStateLists();
}

void TForm1::btnTwoClick(TObject* Sender) {
  (void)Sender;
  TkyResourceStateList* L = kyProgressBar1->GetStateList();
  // Amounts replace the earlier ones rather than adding to them: 600 + 340 + 500 + 800 + 250 =
  // 2490.
  L->SetProcessed(L->Items(0), 600);
  L->SetProcessed(L->Items(1), 340);
  L->SetProcessed(L->Items(2), 500);
  L->SetProcessed(L->Items(3), 800);
  L->SetProcessed(L->Items(4), 250);
  SyncStateLists();
}

void TForm1::btnThreeClick(TObject* Sender) {
  (void)Sender;
  TkyResourceStateList* L = kyProgressBar1->GetStateList();
  for (int i = 0; i < 5; ++i) L->SetProcessed(L->Items(i), 1000);
  SyncStateLists();
}

// The copy goes one way, so a change to the first list reaches the other bars only when this runs.
void TForm1::SyncStateLists() {
  TkyResourceStateList* source = kyProgressBar1->GetStateList();
  for (TkyProgressBar* target : {kyProgressBar2, kyProgressBar3, kyProgressBar4, kyProgressBar5,
                                 kyListViewProgressBar1, kyListViewProgressBar2, kyListViewProgressBar3})
    target->GetStateList()->Assign(source);
}

void TForm1::ListViewCustomDrawSubItem(TCustomListView* Sender, TListItem* Item, std::int32_t SubItem,
                                       TCustomDrawState State, bool& DefaultDraw) {
  (void)Sender;
  (void)State;
  // Returning early leaves DefaultDraw as it came, so other cells keep their normal drawing.
  if (SubItem != 1) return;
  TkyProgressBar* bar = nullptr;
  // These rows must match kProgressRows, or a painted cell would not be invalidated when its bar
  // changes.
  switch (Item->Index()) {
    case 0: bar = kyListViewProgressBar1; break;
    case 2: bar = kyListViewProgressBar2; break;
    case 4: bar = kyListViewProgressBar3; break;
    default: return;
  }
  TRect R;
  ListView_GetSubItemRect(ListView->Handle(), Item->Index(), 1, LVIR_BOUNDS, &R);
  bar->DrawProgress(bar->GetStateList(), ListView->Canvas(), R);
  DefaultDraw = false;
}

void TForm1::kyListViewProgressBar1Changed(TObject* Sender) {
  (void)Sender;
  // Whichever bar reports the change, all three cells are invalidated.
  for (std::int32_t row : kProgressRows) {
    TRect R;
    ListView_GetSubItemRect(ListView->Handle(), row, 1, LVIR_BOUNDS, &R);
    // False leaves the background unerased before the repaint, which avoids flicker.
    InvalidateRect(ListView->Handle(), &R, false);
  }
}
