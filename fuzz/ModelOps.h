// The check shared by the model fuzzer and the test that replays its corpus.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads data as a run of operations on two resource state lists, with a high-resolution
// counter whose readings and frequency come from the input too, and change handlers that
// may change the lists again or raise while they are notified. Beside the lists it keeps
// its own plain record of what each operation must do, and aborts when a list differs
// from it: items and their fields, TotalSize, CommonStatus, the timing fields, Speed and
// ElapsedTime, notifications per operation, the update batch depth, the number of counter
// reads, and the exact messages of the errors the toolkit documents. Where a handler
// changed the lists in the middle of an operation the record takes the lists' state as
// it is, after checking what must hold whatever happened: item indices, GetStatus and
// GetTotalProcessed against a plain re-computation, finite statistics.
// Returns how many operations ran.
std::size_t RunModelOps(const std::uint8_t* data, std::size_t size);
