// The window built from the stored descriptions of TkyDemoBaseForm and TForm1: places,
// captions, the bars' settings and the list view, as the form tables give them.
#include <gtest/gtest.h>

#include "SampleTestSupport.h"

using namespace ky;

namespace {

// The tables fill bounds through Bounds(left, top, width, height), so the third and fourth numbers
// there are sizes: Bounds(414, 0, 209, 78) becomes Left 414, Top 0, Right 623, Bottom 78.
struct TPlace {
  const char* name;
  const char* parent;
  TRect bounds;  // Left, Top, Right, Bottom in the parent's client area
};

}  // namespace

TEST(FormStructureTest, FormAndBannerKeepTheirStoredPlaces) {
  auto form = ShowSample();
  EXPECT_EQ(form->Caption(), "TkyProgressBar - Sample");
  EXPECT_EQ(form->Width(), 639);
  EXPECT_EQ(form->Height(), 596);
  EXPECT_EQ(form->Position(), poScreenCenter);
  EXPECT_EQ(form->Font()->Name(), "Tahoma");
  // A negative font height gives the height of the characters themselves in pixels, without the
  // leading above them.
  EXPECT_EQ(form->Font()->Height(), -11);
  EXPECT_EQ(form->Color(), clBtnFace);

  // The frame takes 16 of the 639 pixels, which leaves a client width of 623. The middle picture
  // gets what the outer two leave, 623 - 406 - 209 = 8. Places are relative to the parent, so a
  // bar at 289 in pnlMain stands at 78 + 289 in the window.
  const TPlace places[] = {
      {"pnlLogo", "Form1", Bounds(0, 0, 623, 78)},
      {"imLogoLeft", "pnlLogo", Bounds(0, 0, 406, 78)},
      {"imLogoMiggle", "pnlLogo", Bounds(406, 0, 8, 78)},
      {"imLogoRight", "pnlLogo", Bounds(414, 0, 209, 78)},
      {"pnlMain", "Form1", Bounds(0, 78, 623, 479)},
      {"kyProgressBar1", "pnlMain", Bounds(30, 134, 25, 181)},
      {"kyProgressBar2", "pnlMain", Bounds(93, 138, 518, 25)},
      {"kyProgressBar3", "pnlMain", Bounds(94, 238, 518, 25)},
      {"kyProgressBar4", "pnlMain", Bounds(94, 187, 518, 25)},
      {"kyProgressBar5", "pnlMain", Bounds(94, 289, 518, 25)},
      {"kyListViewProgressBar1", "pnlMain", Bounds(295, 332, 76, 16)},
      {"kyListViewProgressBar2", "pnlMain", Bounds(377, 332, 76, 16)},
      {"kyListViewProgressBar3", "pnlMain", Bounds(461, 331, 76, 16)},
      {"Label1", "pnlMain", Bounds(16, 6, 569, 31)},
      {"Bevel1", "pnlMain", Bounds(9, 324, 605, 3)},
      {"Bevel2", "pnlMain", Bounds(9, 76, 605, 3)},
      {"btnInit", "pnlMain", Bounds(13, 42, 100, 25)},
      {"btnOne", "pnlMain", Bounds(172, 42, 100, 25)},
      {"btnTwo", "pnlMain", Bounds(345, 42, 100, 25)},
      {"btnThree", "pnlMain", Bounds(512, 41, 100, 25)},
      {"ListView", "pnlMain", Bounds(11, 354, 602, 113)},
  };
  // The cast gives null both for a name the form does not know and for a component that is no
  // control. The two null checks must be ASSERTs, because the lines after them use the pointers.
  for (const TPlace& p : places) {
    auto* control = dynamic_cast<TControl*>(form->FindComponent(p.name));
    ASSERT_NE(control, nullptr) << p.name;
    EXPECT_EQ(ToString(control->BoundsRect()), ToString(p.bounds)) << p.name;
    ASSERT_NE(control->Parent(), nullptr) << p.name;
    EXPECT_EQ(control->Parent()->Name(), p.parent) << p.name;
  }
  // Here it is enough that a click handler is set on the three pictures; the BannerLink tests
  // check what a click opens.
  for (TImage* image : {form->imLogoLeft, form->imLogoMiggle, form->imLogoRight}) {
    EXPECT_EQ(image->Cursor(), crHandPoint) << image->Name();
    EXPECT_TRUE(image->OnClick()) << image->Name();
  }
  // These are the sizes of the pictures, not of their controls. The middle one is 36 pixels wide
  // in a control of 8, so without Stretch it would be cut off instead of squeezed.
  EXPECT_EQ(form->imLogoLeft->Picture()->Width(), 406);
  EXPECT_EQ(form->imLogoMiggle->Picture()->Width(), 36);
  EXPECT_TRUE(form->imLogoMiggle->Stretch());
  EXPECT_EQ(form->imLogoRight->Picture()->Width(), 209);
}

TEST(FormStructureTest, CaptionsAndTabOrder) {
  auto form = ShowSample();
  const std::pair<TButton*, const char*> buttons[] = {{form->btnInit, "0 % of progress"},
                                                      {form->btnOne, "25 % of progress"},
                                                      {form->btnTwo, "50 % of progress"},
                                                      {form->btnThree, "100 % of progress"}};
  // The table lists the buttons in tab order, so the index is also the expected TabOrder, and the
  // list view follows with 4.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(buttons[i].first->Caption(), buttons[i].second);
    EXPECT_EQ(buttons[i].first->TabOrder(), i) << buttons[i].second;
  }
  EXPECT_EQ(form->ListView->TabOrder(), 4);
  EXPECT_EQ(form->Label2->Caption(), "Vertical Style");
  EXPECT_EQ(form->Label7->Caption(), "Flat look style with Windows XP color scheme");
  EXPECT_EQ(form->Label1->Caption(),
            "This demos demonstrates different variants of painting a progress of internent "
            "operations with using of the TkyProgressBar component. Try the buttons below to "
            "simulate different progress bar positions.");
  // With ParentFont on, the label would take over the form's font and lose its navy colour. Word
  // wrap without auto-size keeps the long text inside the stored 569 by 31 box.
  EXPECT_FALSE(form->Label1->ParentFont());
  EXPECT_EQ(form->Label1->Font()->Color(), clNavy);
  EXPECT_TRUE(form->Label1->WordWrap());
  EXPECT_FALSE(form->Label1->AutoSize());
}

TEST(FormStructureTest, BarsReceiveTheirStoredSettings) {
  auto form = ShowSample();
  // Only the second and third list view bars depart from this set: one draws just the total, the
  // other just the items, as the captions of list rows 2 and 4 say.
  const TkyDrawPaintOptions both{dpDrawTotal, dpDrawItems};
  struct TRow {
    TkyProgressBar* bar;
    TkyDrawScheme scheme;
    TkyDrawOrientation orientation;
    bool themes;
    TkyDrawStyle style;
    TkyBorderStyle border;
    std::int32_t split;
    TkyDrawPaintOptions options;
    bool visible;
  } rows[] = {
      {form->kyProgressBar1, dsWindowsThemeVert_1, doVertical, true, ds3D, bsFrame, 80, both, true},
      {form->kyProgressBar2, dsWindowsTheme_1, doHorisontal, true, ds3D, bsFrame, 80, both, true},
      {form->kyProgressBar3, dsWindowsXP_3, doHorisontal, false, ds3D, bsFrame, 25, both, true},
      {form->kyProgressBar4, dsWindowsThemeXP, doHorisontal, true, ds3D, bsNone, 80, both, true},
      {form->kyProgressBar5, dsCustom, doHorisontal, false, dsFlat, bsFrame, 25, both, true},
      {form->kyListViewProgressBar1, dsCustom, doHorisontal, true, ds3D, bsNone, 80, both, false},
      {form->kyListViewProgressBar2, dsCustom, doHorisontal, true, ds3D, bsNone, 80, {dpDrawTotal}, false},
      {form->kyListViewProgressBar3, dsCustom, doHorisontal, true, ds3D, bsNone, 80, {dpDrawItems}, false},
  };
  // The checks do not stop at a failure, so one run reports all wrong settings. The trace adds the
  // bar's name, which the messages themselves do not contain.
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.bar->Name());
    EXPECT_EQ(r.bar->DrawScheme(), r.scheme);
    EXPECT_EQ(r.bar->Orientation(), r.orientation);
    EXPECT_EQ(r.bar->UseWindowsThemes(), r.themes);
    EXPECT_EQ(r.bar->Style(), r.style);
    EXPECT_EQ(r.bar->BorderStyle(), r.border);
    EXPECT_EQ(r.bar->ProgressSplit(), r.split);
    EXPECT_TRUE(r.bar->Options() == r.options);
    EXPECT_EQ(r.bar->Visible(), r.visible);
  }

  const TkyDrawColors* c = form->kyProgressBar5->Colors();
  EXPECT_EQ(c->BackGround(), clWhite);
  EXPECT_EQ(c->Frame(), clBlue);
  // The lists hold one colour per status and are compared as a whole, so their order counts.
  // PicturesTest sees the red and yellow of this bar on the window, for a failed item and one with
  // errors.
  EXPECT_EQ(c->ItemColors()->AllValues(),
            (TkyStatusColors::Values{clBlue, clBlue, clRed, clYellow, clBlue, clBlue}));
  EXPECT_EQ(c->TotalColors()->AllValues(),
            (TkyStatusColors::Values{clGreen, clGreen, clRed, clYellow, clGreen, clGreen}));

  // The three hidden bars share these settings and differ only in their Options, checked above. A
  // change to one of them in the form's description has to be made in all three.
  for (TkyProgressBar* bar :
       {form->kyListViewProgressBar1, form->kyListViewProgressBar2, form->kyListViewProgressBar3}) {
    SCOPED_TRACE(bar->Name());
    const TkyThemedDrawStyles* t = bar->ThemedStyles();
    EXPECT_EQ(bar->Colors()->BackGround(), clWindow);
    EXPECT_EQ(t->Bar(), 11);
    EXPECT_EQ(t->BarState(), 2);
    EXPECT_EQ(t->Item(), 5);
    // ItemStates and TotalStates agree in their second, third and fourth entries and differ in the
    // others, 4 against 1, so mixing up the two lists would fail here.
    EXPECT_EQ(t->ItemStates()->AllValues(), (TkyThemedStatusStates::Values{4, 1, 2, 3, 4, 4}));
    EXPECT_EQ(t->Total(), 5);
    EXPECT_EQ(t->TotalStates()->AllValues(), (TkyThemedStatusStates::Values{1, 1, 2, 3, 1, 1}));
    EXPECT_EQ(t->PulseOverlay(), 7);
    EXPECT_EQ(t->MoveOverlay(), 0);
    // A hidden bar does not paint itself on the form. This handler is how a change of its list
    // gets to the list view cell that shows it.
    EXPECT_TRUE(bar->OnChanged());
  }
}

TEST(FormStructureTest, ListViewColumnsAndRows) {
  auto form = ShowSample();
  TListView* view = form->ListView;
  EXPECT_EQ(view->ViewStyle(), vsReport);
  EXPECT_TRUE(view->GridLines());
  EXPECT_TRUE(view->ReadOnly());
  EXPECT_TRUE(view->RowSelect());
  // The progress cells are drawn in this event; without a handler the list view would show the
  // sub-item's plain text there.
  EXPECT_TRUE(view->OnCustomDrawSubItem());
  ASSERT_EQ(view->Columns()->Count(), 2);
  EXPECT_EQ(view->Columns()->Items(0)->Caption(), "Item");
  EXPECT_EQ(view->Columns()->Items(0)->Width(), 200);
  EXPECT_EQ(view->Columns()->Items(1)->Caption(), "Progress");
  EXPECT_EQ(view->Columns()->Items(1)->Width(), 350);
  // The first sub-item belongs to the Progress column. The second has no column, as the view has
  // only two, so it is stored but not displayed.
  const std::vector<std::string> progress{"progress", "data"}, none;
  const std::pair<const char*, std::vector<std::string>> rows[] = {{"Windows Theme", progress},
                                                                   {"", none},
                                                                   {"Show total progress only", progress},
                                                                   {"", none},
                                                                   {"Show item progress only", progress}};
  // Rows 1 and 3 are empty spacers without sub-items, which puts the three bars' cells in rows 0,
  // 2 and 4. The count is asserted first because the loop reads five items.
  ASSERT_EQ(view->Items()->Count(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(view->Items()->Items(i)->Caption(), rows[i].first) << "row " << i;
    EXPECT_EQ(view->Items()->Items(i)->SubItems(), rows[i].second) << "row " << i;
  }
}

// The hidden bars report their first changes while FormCreate runs, before the form is
// shown; invalidating the cells then makes the list view's window on demand.
TEST(FormStructureTest, CreatingTheFormBeforeItIsShownIsHarmless) {
  // NewForm is used instead of ShowSample so that the form is created but not shown. It gets no
  // owner, so the unique_ptr has to delete it.
  std::unique_ptr<TForm1> form(NewForm<TForm1>(nullptr));
  EXPECT_TRUE(form->ListView->HandleAllocated());
  // Five items before any showing prove that the model is filled, and copied as far as the last
  // hidden bar, during creation.
  EXPECT_EQ(form->kyListViewProgressBar3->GetStateList()->Count(), 5);
}
