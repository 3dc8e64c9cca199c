// TForm1: the sample's window. Eight progress bars show one operation of five parts: five
// visible bars in different looks, and three hidden bars that paint the "Progress" cells of
// the list view. Four buttons put the first bar's list into fixed positions and copy it into
// the other seven bars.
#pragma once

#include <cstdint>

#include "component/kyProgressBar.h"
#include "sample/DemoBaseFormUnit.h"
#include "sample/host/ComCtrls.h"
#include "sample/host/ExtCtrls.h"
#include "sample/host/StdCtrls.h"

using namespace ky;

class TForm1 : public TkyDemoBaseForm {
public:
  explicit TForm1(TComponent* AOwner);

  // The components of the stored description, found by name once it has been read.
  TkyProgressBar* kyProgressBar1 = nullptr;
  TkyProgressBar* kyProgressBar2 = nullptr;
  TkyProgressBar* kyProgressBar3 = nullptr;
  TkyProgressBar* kyProgressBar4 = nullptr;
  TkyProgressBar* kyProgressBar5 = nullptr;
  TkyProgressBar* kyListViewProgressBar1 = nullptr;
  TkyProgressBar* kyListViewProgressBar2 = nullptr;
  TkyProgressBar* kyListViewProgressBar3 = nullptr;
  TLabel* Label1 = nullptr;
  TLabel* Label2 = nullptr;
  TLabel* Label3 = nullptr;
  TLabel* Label4 = nullptr;
  TLabel* Label5 = nullptr;
  TLabel* Label6 = nullptr;
  TLabel* Label7 = nullptr;
  TLabel* Label8 = nullptr;
  TBevel* Bevel1 = nullptr;
  TBevel* Bevel2 = nullptr;
  TButton* btnInit = nullptr;
  TButton* btnOne = nullptr;
  TButton* btnTwo = nullptr;
  TButton* btnThree = nullptr;
  TListView* ListView = nullptr;

  // Event handlers, named in the stored description.
  void FormCreate(TObject* Sender);
  // "0 % of progress": five new parts of 1000 in a total of 5000, nothing processed.
  void btnInitClick(TObject* Sender);
  // "25 % of progress": 600 of 5000, with a part in process, one with errors, one failed.
  void btnOneClick(TObject* Sender);
  // "50 % of progress": 2490 of 5000.
  void btnTwoClick(TObject* Sender);
  // "100 % of progress": every part complete.
  void btnThreeClick(TObject* Sender);
  // Paints the "Progress" cells of rows 0, 2 and 4 with the three hidden bars.
  void ListViewCustomDrawSubItem(TCustomListView* Sender, TListItem* Item, std::int32_t SubItem,
                                 TCustomDrawState State, bool& DefaultDraw);
  // The OnChanged handler of the hidden bars: the three progress cells are shown again.
  void kyListViewProgressBar1Changed(TObject* Sender);

  void Loaded() override;

private:
  // Copies the first bar's list into the seven others.
  void SyncStateLists();
};

// The main form of the running program.
extern TForm1* Form1;

// Hands the program's manifest to the application object; call before Initialize.
void RegisterSampleManifest();
