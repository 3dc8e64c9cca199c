// TkyDemoBaseForm: the window the sample's windows build on. A banner across the top links
// to the project's documentation; descendants fill the main panel below it.
#pragma once

#include <string>

#include "toolkit/qt/ExtCtrls.h"
#include "toolkit/qt/Forms.h"

// The address the banner opens: the project's documentation. A setting of the program,
// kept in this one place; nothing outside the program can change what the shell is given.
inline constexpr const char* kDefaultLinkUrl = "https://kyprogress.example.org/docs/";

class TkyDemoBaseForm : public TForm {
public:
  explicit TkyDemoBaseForm(TComponent* AOwner);

  // The components of the stored description, found by name once it has been read.
  TPanel* pnlMain = nullptr;
  TPanel* pnlLogo = nullptr;
  TImage* imLogoLeft = nullptr;
  TImage* imLogoMiggle = nullptr;
  TImage* imLogoRight = nullptr;

  // The click handler of all three banner pictures: opens GetLinkUrl with the shell.
  void imLogoLeftClick(TObject* Sender);

  // The address of the project's documentation (kDefaultLinkUrl); a descendant may name
  // another.
  virtual std::string GetLinkUrl();

  void Loaded() override;
};
