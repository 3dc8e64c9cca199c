/*
 * Registers a base form's pictures, click handler and form text during static initialisation. Once
 * an instance is loaded, its fields are looked up by component name, and a click on the left logo
 * opens a local page whose address is worked out afresh from the running program's directory.
 */
#include "sample/DemoBaseFormUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "sample/EmbeddedFiles.h"
#include "sample/host/Resources.h"
#include "sample/host/ShellApi.h"
#include "toolkit/core/FormText.h"
#include "toolkit/core/Properties.h"

using namespace ky;

namespace {

// The banner pictures and the description must be in place before any form is read, so
// they are registered with the class, wherever the class is linked.
[[maybe_unused]] const bool registered = [] {
  for (const char* name : {"banner-left", "banner-middle", "banner-right"}) {
    const TEmbeddedFile& png = EmbeddedFile(std::string(name) + ".png");
    RegisterPngResource(name, png.Data, png.Size);
  }
  Register<TkyDemoBaseForm, TForm>({
      Method("imLogoLeftClick", &TkyDemoBaseForm::imLogoLeftClick),
  });
  RegisterFormText<TkyDemoBaseForm>(EmbeddedFile("DemoBaseFormUnit.form").Text(), "DemoBaseFormUnit.form");
  return true;
}();

}  // namespace

TkyDemoBaseForm::TkyDemoBaseForm(TComponent* AOwner) : TForm(AOwner) {}

void TkyDemoBaseForm::Loaded() {
  TForm::Loaded();
  pnlMain = Field<TPanel>("pnlMain");
  pnlLogo = Field<TPanel>("pnlLogo");
  imLogoLeft = Field<TImage>("imLogoLeft");
  imLogoMiggle = Field<TImage>("imLogoMiggle");
  imLogoRight = Field<TImage>("imLogoRight");
}

void TkyDemoBaseForm::imLogoLeftClick(TObject* Sender) {
  (void)Sender;
  // Held in a local so that the pointer from c_str() stays valid throughout the call.
  const std::string address = GetLinkUrl();
  ShellExecute(0, "open", address.c_str(), nullptr, nullptr, SW_RESTORE);
}

std::string DocumentationPageUrl(const std::string& programDir) {
  // A relative path is resolved against programDir, an absolute one is kept; cleanPath then folds
  // "/app/bin/../doc" into "/app/doc".
  const QString installed = QDir::cleanPath(
      QDir(QString::fromStdString(programDir)).absoluteFilePath(QStringLiteral(KY_INSTALLED_DOC_PAGE)));
  const QString source = QStringLiteral(KY_SOURCE_DOC_PAGE);
  QString page = installed;
  // The installed page wins when both exist; when neither does, the result is still the installed
  // path, so the address may lead to no file.
  if (!QFileInfo::exists(installed) && QFileInfo::exists(source)) page = source;
  return QUrl::fromLocalFile(page).toString().toStdString();
}

std::string TkyDemoBaseForm::GetLinkUrl() {
  return DocumentationPageUrl(QCoreApplication::applicationDirPath().toStdString());
}
