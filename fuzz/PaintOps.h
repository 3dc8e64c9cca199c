// The check shared by the paint fuzzer and the test that replays its corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads data as three parts, and aborts on the first broken promise:
// - ScaleValue calls with any arguments, which must agree with ScaleValueExact and, where
//   long double has a 64-bit significand, with ScaleValueX87;
// - LayoutBands, TotalFillRect and ItemFillRect with any rectangles, options, orientation,
//   split and amounts, which must equal a plain computation on 64-bit integers with
//   explicit 32-bit wrapping;
// - DrawProgress of a TkyProgressBar in any scheme and settings, classic or themed, with
//   or without a list, a custom-draw hook and a parent window, onto a bitmap of at most
//   256 x 256 pixels at any target rectangle. Nothing but EOutOfResources may escape, and
//   only for a rectangle past the toolkit's surface limits, with the target unchanged;
//   a painted target changes only inside the rectangle, the hook sees the elements, the
//   rectangles and the colours the layout gives, and the pixels equal those of the same
//   bar painted onto a bitmap of its own.
// Returns how many DrawProgress calls painted.
std::size_t RunPaintOps(const std::uint8_t* data, std::size_t size);
