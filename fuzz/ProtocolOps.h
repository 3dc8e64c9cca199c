// The check shared by the protocol fuzzer and the test that replays its corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads data as a first byte of settings (whether the reader keeps going after a bad line,
// and the size of the pieces the input arrives in) and then the input itself. The input is
// read twice, whole and in pieces, into lists of their own; aborts, with the reason, when
// the two differ in any part, error, log line or title, when a processed amount leaves 0 to
// INT64_MAX, when the parts pass the reader's limit, when an error names a line past the
// last one, when a text handed out is not printable UTF-8, or when the exit status and the
// outcome disagree.
void RunProtocolOps(const std::uint8_t* data, std::size_t size);
