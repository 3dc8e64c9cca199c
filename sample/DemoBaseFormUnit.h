// TkyDemoBaseForm: the window the sample's windows build on. A banner across the top links
// to the project's documentation; descendants fill the main panel below it.
#pragma once

#include <string>

#include "sample/host/ExtCtrls.h"
#include "sample/host/Forms.h"

using namespace ky;

// The project's documentation page that the banner opens, as a file URL: the page installed
// with the program (programDir/../share/doc/kyprogress/kyprogress.html for a program in
// <prefix>/bin) when it is there, otherwise the page in the source tree the program was built
// from (a program run from its build folder), otherwise where installing would put it. Only
// the program's own location decides; nothing outside the program changes what is opened.
std::string DocumentationPageUrl(const std::string& programDir);

class TkyDemoBaseForm : public TForm {
public:
  explicit TkyDemoBaseForm(TComponent* AOwner);

  // The components of the stored description, found by name once it has been read.
  TPanel* pnlMain = nullptr;
  TPanel* pnlLogo = nullptr;
  TImage* imLogoLeft = nullptr;
  TImage* imLogoMiggle = nullptr;
  TImage* imLogoRight = nullptr;

  // The click handler of all three banner pictures: hands GetLinkUrl to the desktop.
  void imLogoLeftClick(TObject* Sender);

  // The address of the project's documentation (DocumentationPageUrl for the running
  // program); a descendant may name another.
  virtual std::string GetLinkUrl();

  void Loaded() override;
};
