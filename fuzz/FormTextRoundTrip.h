// The check shared by the form text fuzzer and the test that replays its corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads data as a form text with a small registry of test classes. When reading succeeds,
// writes the result, reads that, writes again and aborts unless the two written texts are
// equal. Read errors are expected; any other escape is a fault (and aborts too).
// Returns true when the text was read.
bool FormTextRoundTrip(const std::uint8_t* data, std::size_t size);
