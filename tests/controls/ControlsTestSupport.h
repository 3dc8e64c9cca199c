// Small helpers for the controls tests: a window with an in-memory peer, and a windowless
// probe that paints its colour and logs when it is painted.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/controls/Controls.h"

using namespace ky;

using TPaintLog = std::vector<std::string>;

// Fills its client area with its Color when painted, and logs its name.
class TProbe : public TGraphicControl {
public:
  TProbe(TWinControl* parent, const std::string& name, TRect bounds, TColor color, TPaintLog* log = nullptr)
      : TGraphicControl(nullptr), log_(log) {
    SetName(name);
    SetColor(color);
    SetBounds(bounds.Left, bounds.Top, static_cast<std::int32_t>(bounds.Width()),
              static_cast<std::int32_t>(bounds.Height()));
    if (parent) SetParent(parent);
  }
  explicit TProbe(TComponent* owner) : TGraphicControl(owner), log_(nullptr) { SetColor(clRed); }
  void Paint() override {
    if (log_) log_->push_back(Name());
    Canvas()->SetBrushColor(Color());
    Canvas()->FillRect(ClientRect());
  }

private:
  TPaintLog* log_;
};

// A window that logs its background painting.
class TLoggingWindow : public TWinControl {
public:
  explicit TLoggingWindow(TPaintLog* log = nullptr) : TWinControl(nullptr), log_(log) {}

protected:
  void PaintBackground(TCanvas& canvas, const TRect& rect) override {
    if (log_) log_->push_back("background " + ToString(rect));
    TWinControl::PaintBackground(canvas, rect);
  }

private:
  TPaintLog* log_;
};

inline TMemoryWindowPeer& MemoryPeer(TWinControl& w) {
  auto* peer = dynamic_cast<TMemoryWindowPeer*>(w.Peer());
  if (!peer) throw std::logic_error("the window has no in-memory peer");
  return *peer;
}

// A window of the given size and colour whose window exists and has been painted once;
// the peer's log starts empty.
inline std::unique_ptr<TLoggingWindow> MakeWindow(std::int32_t w, std::int32_t h, TColor color = clWhite,
                                                  TPaintLog* log = nullptr) {
  auto window = std::make_unique<TLoggingWindow>(log);
  window->SetColor(color);
  window->SetBounds(0, 0, w, h);
  window->Handle();
  MemoryPeer(*window).ProcessPaints();
  MemoryPeer(*window).ClearLog();
  if (log) log->clear();
  return window;
}

// The backing store pixels that differ from the given colour, as their bounding rectangle
// (empty when none differs).
inline TRect AreaNotOf(const TSurface& s, TColor color) {
  const TPixel p = ColorToPixel(color);
  TRect r{s.Width(), s.Height(), 0, 0};
  for (std::int32_t y = 0; y < s.Height(); ++y)
    for (std::int32_t x = 0; x < s.Width(); ++x)
      if (s.Pixel(x, y) != p) {
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x + 1);
        r.Bottom = std::max(r.Bottom, y + 1);
      }
  return r.IsEmpty() ? TRect{} : r;
}

// The bounding rectangle of the pixels of one colour (empty when none has it).
inline TRect AreaOf(const TSurface& s, TColor color) {
  const TPixel p = ColorToPixel(color);
  TRect r{s.Width(), s.Height(), 0, 0};
  std::int64_t count = 0;
  for (std::int32_t y = 0; y < s.Height(); ++y)
    for (std::int32_t x = 0; x < s.Width(); ++x)
      if (s.Pixel(x, y) == p) {
        ++count;
        r.Left = std::min(r.Left, x);
        r.Top = std::min(r.Top, y);
        r.Right = std::max(r.Right, x + 1);
        r.Bottom = std::max(r.Bottom, y + 1);
      }
  if (count == 0) return TRect{};
  // A solid rectangle: every pixel of the bounding box has the colour.
  EXPECT_EQ(count, r.Width() * r.Height()) << "pixels of the colour do not form a rectangle";
  return r;
}

// In the rectangle's own namespace, where GoogleTest's printer looks for it.
namespace ky {
inline void PrintTo(const TRect& r, std::ostream* os) { *os << ToString(r); }
}  // namespace ky
