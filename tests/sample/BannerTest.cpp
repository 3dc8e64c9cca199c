// The banner: a click on any of its pictures opens the documentation once, and at any
// window width the outer pictures keep their size while the middle one is stretched.
#include <gtest/gtest.h>
#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "SampleTestSupport.h"
#include "sample/EmbeddedFiles.h"
#include "sample/SampleWindow.h"
#include "tests/support/PixelTest.h"

namespace {

// Receives the addresses that would go to the browser.
class TUrlRecorder : public QObject {
  Q_OBJECT

public:
  std::vector<QUrl> urls;

public Q_SLOTS:
  void Open(const QUrl& url) { urls.push_back(url); }
};

struct TSchemeHandler {
  TUrlRecorder recorder;
  TSchemeHandler() {
    for (const char* scheme : {"https", "http", "file"})
      QDesktopServices::setUrlHandler(scheme, &recorder, "Open");
  }
  ~TSchemeHandler() {
    for (const char* scheme : {"https", "http", "file"}) QDesktopServices::unsetUrlHandler(scheme);
  }
};

// The documentation page in this source tree.
const std::filesystem::path kSourcePage =
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "docs" / "kyprogress.html";

std::string FileUrl(const std::filesystem::path& path) {
  return "file://" + path.lexically_normal().string();
}

TSurface Picture(const std::string& file) {
  const TEmbeddedFile& png = EmbeddedFile(file);
  return LoadPngFromMemory(png.Data, png.Size);
}

}  // namespace

TEST(BannerLink, EachPictureOpensTheDocumentationOnce) {
  auto form = ShowSample();
  for (TImage* image : {form->imLogoLeft, form->imLogoMiggle, form->imLogoRight}) {
    TSchemeHandler handler;
    const TPoint at = InForm(image);
    ClickAt(*form, QPoint(at.X + image->Width() / 2, at.Y + image->Height() / 2));
    ASSERT_EQ(handler.recorder.urls.size(), 1u) << image->Name();
    // The tests run from the build folder, so the page comes from the source tree.
    EXPECT_EQ(handler.recorder.urls[0].toString().toStdString(), FileUrl(kSourcePage)) << image->Name();
  }
  {
    TSchemeHandler handler;  // below the banner nothing opens
    ClickAt(*form, QPoint(300, 78 + 100));
    EXPECT_TRUE(handler.recorder.urls.empty());
  }
}

TEST(BannerLink, ThePageInstalledBesideTheProgramComesFirst) {
  const std::filesystem::path prefix = std::filesystem::path(::testing::TempDir()) / "ky-prefix";
  std::filesystem::remove_all(prefix);
  std::filesystem::create_directories(prefix / "bin");
  // Without an installed page, the source tree's.
  EXPECT_EQ(DocumentationPageUrl((prefix / "bin").string()), FileUrl(kSourcePage));
  const std::filesystem::path installed = prefix / "share" / "doc" / "kyprogress" / "kyprogress.html";
  std::filesystem::create_directories(installed.parent_path());
  std::ofstream(installed) << "<html></html>\n";
  EXPECT_EQ(DocumentationPageUrl((prefix / "bin").string()), FileUrl(installed));
  std::filesystem::remove_all(prefix);
}

// The page the banner opens is there, and so is every picture and page it links to.
TEST(BannerLink, TheDocumentationPageAndWhatItLinksToExist) {
  std::ifstream in(kSourcePage);
  ASSERT_TRUE(in) << kSourcePage;
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::regex link(R"re((src|href)="([^"#:]+)")re");
  int links = 0;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), link); it != std::sregex_iterator();
       ++it, ++links)
    EXPECT_TRUE(std::filesystem::exists(kSourcePage.parent_path() / (*it)[2].str())) << (*it)[2].str();
  EXPECT_GE(links, 2);  // the sample window and the schemes sheet
  EXPECT_NE(page.find("schemes.png"), std::string::npos);
  EXPECT_NE(page.find("GetStateList"), std::string::npos);  // how to use the component
}

class BannerWidthTest : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(BannerWidthTest, OuterPicturesKeepTheirSizeAndTheMiddleStretches) {
  const std::int32_t width = GetParam();
  auto form = ShowSample(width);
  const std::int32_t client = width - TCustomForm::FrameLeft - TCustomForm::FrameRight;
  EXPECT_EQ(ToString(form->imLogoLeft->BoundsRect()), ToString(Bounds(0, 0, 406, 78)));
  EXPECT_EQ(ToString(form->imLogoMiggle->BoundsRect()), ToString(Bounds(406, 0, client - 615, 78)));
  EXPECT_EQ(ToString(form->imLogoRight->BoundsRect()), ToString(Bounds(client - 209, 0, 209, 78)));

  // The window shows the left and right pictures unchanged. Every column between them is the
  // same, and is the middle picture's column (which changes only from top to bottom) within
  // the rounding of a smooth stretch.
  const TSurface window = GrabForm(form.get());
  ASSERT_EQ(window.Width(), client);
  const TSurface left = Picture("banner-left.png"), middle = Picture("banner-middle.png"),
                 right = Picture("banner-right.png");
  const auto near = [](TPixel a, TPixel b) {
    for (int shift : {0, 8, 16})
      if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
    return true;
  };
  for (std::int32_t y = 0; y < 78; ++y) {
    for (std::int32_t x = 0; x < 406; ++x)
      ASSERT_EQ(PixelText(window.Pixel(x, y)), PixelText(left.Pixel(x, y)))
          << "left, at (" << x << ", " << y << ")";
    for (std::int32_t x = 0; x < 209; ++x)
      ASSERT_EQ(PixelText(window.Pixel(client - 209 + x, y)), PixelText(right.Pixel(x, y)))
          << "right, at (" << x << ", " << y << ")";
    const TPixel first = window.Pixel(406, y);
    ASSERT_TRUE(near(first, middle.Pixel(0, y)))
        << PixelText(first) << " against " << PixelText(middle.Pixel(0, y)) << " in row " << y;
    for (std::int32_t x = 407; x < client - 209; ++x)
      ASSERT_EQ(PixelText(window.Pixel(x, y)), PixelText(first)) << "middle, at (" << x << ", " << y << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, BannerWidthTest, ::testing::Values(639, 700, 1280),
                         [](const auto& row) { return "Width" + std::to_string(row.param); });

// The three pictures join without a seam: the facing edge columns of the outer pictures
// and every column of the middle one are the same background.
TEST(BannerArtTest, PicturesJoinWithoutASeam) {
  const TSurface left = Picture("banner-left.png"), middle = Picture("banner-middle.png"),
                 right = Picture("banner-right.png");
  ASSERT_EQ(left.Width(), 406);
  ASSERT_EQ(middle.Width(), 36);
  ASSERT_EQ(right.Width(), 209);
  for (const TSurface* s : {&left, &middle, &right}) ASSERT_EQ(s->Height(), 78);
  for (std::int32_t y = 0; y < 78; ++y) {
    const TPixel m = middle.Pixel(0, y);
    for (std::int32_t x = 1; x < 36; ++x) ASSERT_EQ(middle.Pixel(x, y), m) << "middle, row " << y;
    EXPECT_EQ(PixelText(left.Pixel(405, y)), PixelText(m)) << "left edge, row " << y;
    EXPECT_EQ(PixelText(right.Pixel(0, y)), PixelText(m)) << "right edge, row " << y;
  }
}

#include "BannerTest.moc"

using namespace ky;
