// Controls destroyed in any order leave no pointer behind: a child before its parent, a
// parent before its children, and an owner destroying everything it owns.
#include "tests/controls/ControlsTestSupport.h"

using namespace ky;

namespace {

// A window system that records which windows are told what, and what each window's parent
// is at that moment.
struct TPeerLog {
  // Peers write here even while being destroyed, so the log must be declared before the windows
  // whose peers use it.
  std::vector<std::string> Lines;
};

// Behaves as the in-memory peer and adds a line for its updates and for its destruction, so a test
// can check their order.
class TRecordingPeer : public TMemoryWindowPeer {
public:
  TRecordingPeer(TWinControl* c, TPeerLog* log) : TMemoryWindowPeer(c), control_(c), log_(log) {}
  // Reads the control's name, so the peer has to be destroyed while that name still exists.
  ~TRecordingPeer() override { log_->Lines.push_back("destroy " + control_->Name()); }
  void Update() override {
    TMemoryWindowPeer::Update();
    // The parent is read at the moment of the call, so the line shows what the control reports
    // while it is being detached.
    const TWinControl* p = control_->Parent();
    log_->Lines.push_back("update " + control_->Name() + " in " + (p ? p->Name() : "none"));
  }

private:
  TWinControl* control_;
  TPeerLog* log_;
};

// The factory is set through a static function and so is not tied to one window. The destructor
// passes null instead of putting back an earlier factory, so these scopes must not be nested.
class TPeerFactoryScope {
public:
  explicit TPeerFactoryScope(TPeerLog* log) {
    TWinControl::SetPeerFactory([log](TWinControl* c) { return std::make_unique<TRecordingPeer>(c, log); });
  }
  ~TPeerFactoryScope() { TWinControl::SetPeerFactory(nullptr); }
};

// Owner and parent are separate: the owner deletes the control, the parent is where it is shown.
// The returned pointer must not be deleted by the caller when an owner is given. A null parent
// leaves the control unplaced until SetParent is called.
template <typename T>
T* Make(TComponent* owner, TWinControl* parent, const std::string& name, TRect bounds) {
  auto* c = new T(owner);
  c->SetName(name);
  c->SetBounds(bounds.Left, bounds.Top, static_cast<std::int32_t>(bounds.Width()),
               static_cast<std::int32_t>(bounds.Height()));
  if (parent) c->SetParent(parent);
  return c;
}

TEST(Destroy, ChildBeforeParentLeavesTheParentAndRepaintsItsArea) {
  auto window = MakeWindow(50, 50, clWhite);
  auto graphic = std::make_unique<TProbe>(window.get(), "g", Bounds(5, 5, 10, 10), clRed);
  auto windowed = std::make_unique<TWinControl>(nullptr);
  windowed->SetParent(window.get());
  windowed->Handle();
  MemoryPeer(*window).ProcessPaints();
  // Drops what the setup recorded, so the invalidation found below comes from the destruction.
  MemoryPeer(*window).ClearLog();
  ASSERT_EQ(window->ControlCount(), 2);

  graphic.reset();
  windowed.reset();
  EXPECT_EQ(window->ControlCount(), 0);
  ASSERT_EQ(MemoryPeer(*window).Invalidations().size(), 1u);
  // The windowless child's place, 10 by 10 at (5, 5). The windowed child was given no size and
  // adds no region of its own.
  EXPECT_EQ(MemoryPeer(*window).Invalidations()[0].Rect, Rect(5, 5, 15, 15));
  MemoryPeer(*window).ProcessPaints();  // paints no destroyed child
  EXPECT_EQ(AreaNotOf(*window->BackingStore(), clWhite), TRect{});
}

TEST(Destroy, ParentBeforeChildrenLeavesThemWithoutAParent) {
  TPeerLog log;
  TPeerFactoryScope scope(&log);
  auto parent = std::make_unique<TWinControl>(nullptr);
  parent->SetName("parent");
  parent->SetBounds(0, 0, 50, 50);
  TProbe graphic(parent.get(), "graphic", Bounds(5, 5, 10, 10), clRed);
  TWinControl windowed(nullptr);
  windowed.SetName("windowed");
  windowed.SetAlign(alBottom);
  windowed.SetParent(parent.get());
  // Making the child's window makes the parent's too, which is why a line for the parent's
  // destruction is expected later.
  windowed.Handle();
  // Lines from creating the windows would otherwise come before the two that are compared.
  log.Lines.clear();

  parent.reset();
  // The child window hears that it has no parent while the parent's window still exists.
  EXPECT_EQ(log.Lines, (std::vector<std::string>{"update windowed in none", "destroy parent"}));
  EXPECT_EQ(graphic.Parent(), nullptr);
  EXPECT_EQ(windowed.Parent(), nullptr);
  EXPECT_FALSE(graphic.Canvas()->HandleAllocated());
  graphic.Paint();  // must not touch the destroyed parent's backing store
  graphic.Invalidate();
  // The control still has alBottom here, so the call must cope with an alignment that has no
  // parent to follow.
  windowed.SetBounds(1, 1, 5, 5);
}

struct TOwnershipCase {
  std::string Name;
  bool ChildrenBeforePanels;  // the owner destroys the last-made first
};
void PrintTo(const TOwnershipCase& row, std::ostream* os) { *os << row.Name; }

class OwnerDestroysEverything : public testing::TestWithParam<TOwnershipCase> {};

// The form owns all five controls, whichever panel shows them. Deleting it meets children and
// panels in either order, so some controls lose their parent first and others their children.
TEST_P(OwnerDestroysEverything, InAnyCreationOrder) {
  TPeerLog log;
  TPeerFactoryScope scope(&log);
  auto* form = new TWinControl(nullptr);
  form->SetName("form");
  form->SetBounds(0, 0, 200, 100);
  TWinControl* top = nullptr;
  TWinControl* bottom = nullptr;
  auto makePanels = [&] {
    top = Make<TWinControl>(form, form, "top", Bounds(0, 0, 10, 30));
    top->SetAlign(alTop);
    bottom = Make<TWinControl>(form, form, "bottom", Bounds(0, 0, 10, 30));
    bottom->SetAlign(alClient);
  };
  std::vector<TControl*> children;
  auto makeChildren = [&] {
    // A child can be made before its parent exists; it joins it once both do.
    children.push_back(Make<TProbe>(form, nullptr, "image", Bounds(0, 0, 20, 20)));
    children.push_back(Make<TWinControl>(form, nullptr, "inner", Bounds(0, 0, 20, 20)));
    children.push_back(Make<TProbe>(form, nullptr, "label", Bounds(0, 0, 20, 20)));
  };
  if (GetParam().ChildrenBeforePanels) {
    makeChildren();
    makePanels();
  } else {
    makePanels();
    makeChildren();
  }
  children[0]->SetParent(top);
  children[0]->SetAlign(alLeft);
  children[1]->SetParent(top);
  children[2]->SetParent(bottom);
  // Taken before the deletion, because the pointers dangle afterwards and only the handle values
  // can still be looked up. The image and the label are windowless and have none.
  std::vector<HWND> handles{form->Handle(), top->Handle(), bottom->Handle(),
                            static_cast<TWinControl*>(children[1])->Handle()};
  // Uses the canvases once, so that they have been connected to a parent's window before the
  // destruction.
  for (TControl* c : children)
    if (auto* g = dynamic_cast<TProbe*>(c)) g->Paint();
  // Two panels and three children; a control placed in a panel still counts for its owner.
  EXPECT_EQ(form->ComponentCount(), 5);

  delete form;
  for (HWND h : handles) EXPECT_EQ(FindControl(h), nullptr);
  // Counts only lines that begin with "destroy", since updates are logged as well. The four
  // windows are the form, both panels and "inner".
  EXPECT_EQ(std::count_if(log.Lines.begin(), log.Lines.end(),
                          [](const std::string& l) { return l.rfind("destroy", 0) == 0; }),
            4);
}

INSTANTIATE_TEST_SUITE_P(Orders, OwnerDestroysEverything,
                         testing::Values(TOwnershipCase{"ChildrenMadeFirst", true},
                                         TOwnershipCase{"PanelsMadeFirst", false}),
                         [](const auto& row) { return row.param.Name; });

TEST(Parent, AControlCannotBecomeItsOwnAncestor) {
  // The inner window is declared last and so is destroyed before its parent.
  TWinControl outer(nullptr), inner(nullptr);
  inner.SetParent(&outer);
  EXPECT_THROW(outer.SetParent(&outer), EInvalidOperation);
  EXPECT_THROW(outer.SetParent(&inner), EInvalidOperation);
  // A refused call must leave both sides as they were: the parent pointers here and the child
  // lists below.
  EXPECT_EQ(outer.Parent(), nullptr);
  EXPECT_EQ(inner.Parent(), &outer);
  EXPECT_EQ(outer.ControlCount(), 1);
  EXPECT_EQ(inner.ControlCount(), 0);
}

}  // namespace
