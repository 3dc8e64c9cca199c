#include "sample/host/ShellApi.h"

#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QUrl>
#include <cstring>

namespace ky {

namespace {

// The address as one URL: with a scheme as given, an absolute path as a local file,
// anything else as a web address would be typed.
QUrl AddressToUrl(const QString& address) {
  if (QDir::isAbsolutePath(address)) return QUrl::fromLocalFile(address);
  const QUrl url(address, QUrl::StrictMode);
  if (url.isValid() && !url.scheme().isEmpty()) return url;
  return QUrl::fromUserInput(address);
}

}  // namespace

HINSTANCE ShellExecute(HWND, const char* verb, const char* file, const char*, const char*, std::int32_t) {
  if (file == nullptr || *file == '\0') return SE_ERR_FNF;
  if (verb != nullptr && std::strcmp(verb, "open") != 0) return SE_ERR_NOASSOC;
  // Desktop services need a GUI application; without one nothing can be opened.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return SE_ERR_NOASSOC;
  const QUrl url = AddressToUrl(QString::fromUtf8(file));
  if (!url.isValid()) return SE_ERR_FNF;
  if (!QDesktopServices::openUrl(url)) return SE_ERR_NOASSOC;
  return 42;
}

}  // namespace ky
