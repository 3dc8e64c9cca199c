// ShellExecute hands addresses to the desktop as single URLs.
#include <QDesktopServices>

#include "QtTestSupport.h"
#include "sample/host/ShellApi.h"

using namespace ky;

namespace {

// Routes the given schemes to its recorder while it lives. The destructor has to take the handlers
// back, since QDesktopServices would otherwise go on naming a recorder that is gone.
struct TSchemeHandler {
  TUrlRecorder recorder;
  std::vector<QString> schemes;
  explicit TSchemeHandler(std::vector<QString> s) : schemes(std::move(s)) {
    for (const QString& scheme : schemes) QDesktopServices::setUrlHandler(scheme, &recorder, "Open");
  }
  ~TSchemeHandler() {
    for (const QString& scheme : schemes) QDesktopServices::unsetUrlHandler(scheme);
  }
};

}  // namespace

TEST(ShellTest, OpenHandsTheAddressOverAsOneUrl) {
  struct TCase {
    const char* name;
    const char* file;
    QUrl expected;
  } cases[] = {
      {"web page", "https://www.example.com/support?product=progress&lang=en",
       QUrl("https://www.example.com/support?product=progress&lang=en")},
      {"shell characters stay in the url", "https://example.com/a;touch x|y`z`",
       QUrl("https://example.com/a;touch x|y`z`")},
      {"absolute path", "/tmp/some file.txt", QUrl::fromLocalFile("/tmp/some file.txt")},
  };
  for (const TCase& c : cases) {
    // Made anew for each case, so that urls holds only what this call handed over. The scheme
    // "file" is needed for the absolute path, which arrives as a file URL.
    TSchemeHandler handler({"https", "file"});
    const HINSTANCE result = ShellExecute(0, "open", c.file, nullptr, nullptr, SW_RESTORE);
    ASSERT_EQ(handler.recorder.urls.size(), 1u) << c.name;
    EXPECT_EQ(handler.recorder.urls[0], c.expected) << c.name;
    // ShellExecute reports success by a value above 32.
    EXPECT_GT(result, 32) << c.name;
  }
}

TEST(ShellTest, NothingToOpenHandsNothingOver) {
  TSchemeHandler handler({"https"});
  EXPECT_LE(ShellExecute(0, "open", nullptr, nullptr, nullptr, SW_RESTORE), 32);
  EXPECT_LE(ShellExecute(0, "open", "", nullptr, nullptr, SW_RESTORE), 32);
  // The address is good and its scheme is handled here, so the verb alone is the reason for the
  // refusal.
  EXPECT_LE(ShellExecute(0, "print", "https://example.com", nullptr, nullptr, SW_RESTORE), 32);
  EXPECT_TRUE(handler.recorder.urls.empty());
}
