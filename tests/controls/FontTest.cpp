// TFont: points and pixel heights, change reports, copying.
#include <climits>

#include <gtest/gtest.h>

#include "toolkit/graphics/Font.h"

using namespace ky;

namespace {

// Exercises TFont on its own, without any control. The two parameterized suites share one row type
// and use it in opposite directions, setting the height to read the size and setting the size to
// read the height. The other tests count change reports and check what Assign copies or refuses.
struct TSizeCase {
  std::string Name;
  std::int32_t Height;
  std::int32_t Size;
};
void PrintTo(const TSizeCase& row, std::ostream* os) { *os << row.Name; }

class FontSizeFromHeight : public testing::TestWithParam<TSizeCase> {};

TEST_P(FontSizeFromHeight, RoundsToNearestPoint) {
  TFont f;
  f.SetHeight(GetParam().Height);
  EXPECT_EQ(f.Size(), GetParam().Size);
}

// The size is the negated height times 3/4, rounded: 11 gives 8.25 and so 8, 13 gives 9.75 and so
// 10. A positive height gives a negative size. INT_MIN cannot be negated in 32 bits, yet it must
// give 1610612736.
INSTANTIATE_TEST_SUITE_P(Heights, FontSizeFromHeight,
                         testing::Values(TSizeCase{"Design", -11, 8}, TSizeCase{"RoundsUp", -13, 10},
                                         TSizeCase{"Exact", -16, 12}, TSizeCase{"CellHeight", 11, -8},
                                         TSizeCase{"Zero", 0, 0}, TSizeCase{"Smallest", INT_MIN, 1610612736}),
                         [](const auto& row) { return row.param.Name; });

class FontHeightFromSize : public testing::TestWithParam<TSizeCase> {};

TEST_P(FontHeightFromSize, IsNegativeAndSaturates) {
  TFont f;
  f.SetSize(GetParam().Size);
  EXPECT_EQ(f.Height(), GetParam().Height);
}

// Here the last number is the input. Size 8 times 4/3 is 10.67, so the height is -11. The extremes
// do not fit in 32 bits and stop at the opposite limit.
INSTANTIATE_TEST_SUITE_P(Sizes, FontHeightFromSize,
                         testing::Values(TSizeCase{"Eight", -11, 8}, TSizeCase{"Twelve", -16, 12},
                                         TSizeCase{"Largest", INT_MIN, INT_MAX},
                                         TSizeCase{"Smallest", INT_MAX, INT_MIN}),
                         [](const auto& row) { return row.param.Name; });

TEST(Font, ReportsEachRealChangeOnce) {
  TFont f;
  int reports = 0;
  f.SetOnChange([&](TObject* sender) {
    EXPECT_EQ(sender, &f);
    ++reports;
  });
  // Setting a property to the value it already has must not count as a change.
  f.SetName(f.Name());
  f.SetHeight(f.Height());
  f.SetColor(f.Color());
  f.SetCharset(f.Charset());
  f.SetStyle(f.Style());
  EXPECT_EQ(reports, 0);
  f.SetName("DejaVu Sans");
  f.SetHeight(-20);
  f.SetColor(clRed);
  f.SetCharset(RUSSIAN_CHARSET);
  f.SetStyle({fsUnderline});
  // One report for each of the five setters above.
  EXPECT_EQ(reports, 5);
}

TEST(Font, AssignCopiesEverythingWithOneReport) {
  TFont source;
  source.SetName("Courier");
  source.SetHeight(-9);
  source.SetColor(clNavy);
  source.SetCharset(ANSI_CHARSET);
  source.SetStyle({fsBold, fsStrikeOut});
  TFont f;
  int reports = 0;
  f.SetOnChange([&](TObject*) { ++reports; });
  f.Assign(&source);
  EXPECT_TRUE(SameFont(f, source));
  // Five properties differ, but the listener hears of them once.
  EXPECT_EQ(reports, 1);
  f.Assign(&source);
  EXPECT_EQ(reports, 1) << "an equal font changes nothing";
}

TEST(Font, AssignFromAnotherClassRaisesAndKeepsTheValues) {
  TFont f;
  f.SetHeight(-20);
  TPersistent other;
  try {
    f.Assign(&other);
    FAIL();
  } catch (const EConvertError& e) {
    // The message names the source's class first, then the target's.
    EXPECT_EQ(e.Message(), "Cannot assign a TPersistent to a TFont");
  }
  EXPECT_THROW(f.Assign(nullptr), EConvertError);
  // Neither failed call may leave the font partly changed.
  EXPECT_EQ(f.Height(), -20);
}

}  // namespace
