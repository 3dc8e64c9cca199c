/*
 * Checks run-time class names, the errors that Assign raises, the filling of message markers, and
 * how a component and its owner find, count and destroy each other. Destruction order is observed
 * through TCounted, which appends its name to a vector that the test keeps outside the owner, so
 * the log can still be read once the owner has gone.
 */
#include "toolkit/core/Classes.h"

#include <gtest/gtest.h>

using namespace ky;

namespace {

class TThing : public TPersistent {};
class TOther : public TPersistent {};

// Counts destructions so that ownership can be observed from outside.
class TCounted : public TComponent {
public:
  TCounted(TComponent* owner, std::vector<std::string>* log) : TComponent(owner), log_(log) {}
  // Name() can still be called here because the TComponent part is destroyed only after this body.
  // The log has to outlive the component.
  ~TCounted() override { log_->push_back(Name()); }

private:
  std::vector<std::string>* log_;
};

}  // namespace

TEST(TObject, ClassNameIsTheMostDerivedClassAsWritten) {
  TThing thing;
  const TPersistent& base = thing;
  EXPECT_EQ(base.ClassName(), "TThing");
  EXPECT_EQ(ClassNameOf<TOther>(), "TOther");
}

TEST(TPersistent, AssignFromNilOrUnrelatedClassRaisesConvertError) {
  TThing thing;
  TOther other;
  try {
    thing.Assign(nullptr);
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a nil to a TThing");
  }
  try {
    thing.Assign(&other);
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TOther to a TThing");
  }
}

// A marker with no argument left stays as it is, and the '%' in "100% of" uses up no argument.
TEST(FormatMessage, FillsMarkersInOrderAndKeepsOtherPercents) {
  EXPECT_EQ(FormatMessage("List index out of bounds (%d)", {"-3"}), "List index out of bounds (-3)");
  EXPECT_EQ(FormatMessage("100% of %s", {"it"}), "100% of it");
  EXPECT_EQ(FormatMessage("%s and %s", {"a"}), "a and %s");
}

TEST(TComponent, OwnerDestroysOwnedComponentsLastAddedFirst) {
  std::vector<std::string> log;
  {
    TComponent owner(nullptr);
    auto* a = new TCounted(&owner, &log);
    a->SetName("a");
    auto* b = new TCounted(&owner, &log);
    b->SetName("b");
    EXPECT_EQ(owner.ComponentCount(), 2);
    // The component was named "b" and is looked up as "B", so the search has to ignore case.
    EXPECT_EQ(owner.FindComponent("B"), b);
    EXPECT_EQ(a->Owner(), &owner);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
}

TEST(TComponent, ComponentDestroyedAloneLeavesItsOwner) {
  std::vector<std::string> log;
  TComponent owner(nullptr);
  auto* a = new TCounted(&owner, &log);
  // The owner must drop its pointer at this point, or its own destructor would delete the
  // component a second time.
  delete a;
  EXPECT_EQ(owner.ComponentCount(), 0);
  EXPECT_THROW(owner.Components(0), EListError);
}

TEST(TComponent, LoadingFlagAndEventBindings) {
  TComponent c(nullptr);
  c.BeginLoading();
  EXPECT_TRUE(c.IsLoading());
  c.EndLoading();
  EXPECT_FALSE(c.IsLoading());
  c.SetEventBinding("OnClick", "btnOneClick");
  ASSERT_NE(c.EventBinding("OnClick"), nullptr);
  EXPECT_EQ(*c.EventBinding("OnClick"), "btnOneClick");
  c.ClearEventBinding("OnClick");
  EXPECT_EQ(c.EventBinding("OnClick"), nullptr);
}
