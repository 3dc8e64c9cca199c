// A progress bar on a parent window, with a log of its paints and OnChanged reports.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "component/kyProgressBar.h"
#include "toolkit/controls/Controls.h"

using namespace ky;

namespace kytest {

// The parent window exists (its handle is made), so the bar can paint at once. Paints are
// seen through OnPaint, which fires only after Paint's guards pass, and reports through
// OnChanged; both land in one log in the order they happened. A test that needs OnPaint or
// OnChanged for itself can chain through OnReport or set its own handler.
class BarOnWindow {
public:
  explicit BarOnWindow(TRect parentBounds = {0, 0, 300, 60}) {
    parent_ = std::make_unique<TWinControl>(nullptr);
    parent_->SetBounds(parentBounds.Left, parentBounds.Top, parentBounds.Right - parentBounds.Left,
                       parentBounds.Bottom - parentBounds.Top);
    parent_->Handle();
    bar_ = new TkyProgressBar(parent_.get());  // owned and freed by the parent
    bar_->SetBounds(10, 10, 200, 20);
    bar_->SetParent(parent_.get());
    bar_->SetOnPaint([this](TObject*, TkyResourceStateList*&) {
      log_.push_back("paint");
      if (OnReport) OnReport("paint");
    });
    bar_->SetOnChanged([this](TObject*) {
      log_.push_back("changed");
      if (OnReport) OnReport("changed");
    });
    log_.clear();
  }

  TkyProgressBar* Bar() const { return bar_; }
  TWinControl* Parent() const { return parent_.get(); }

  // "paint" and "changed" in the order they happened since the last ClearLog.
  const std::vector<std::string>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }
  int Paints() const { return Count("paint"); }
  int Reports() const { return Count("changed"); }

  // Called after each log entry with the entry, to look at the bar at that moment.
  std::function<void(const std::string&)> OnReport;

private:
  int Count(const std::string& what) const {
    int n = 0;
    for (const auto& entry : log_) n += entry == what ? 1 : 0;
    return n;
  }

  // The log outlives the parent, which frees the bar.
  std::vector<std::string> log_;
  std::unique_ptr<TWinControl> parent_;
  TkyProgressBar* bar_ = nullptr;
};

}  // namespace kytest
