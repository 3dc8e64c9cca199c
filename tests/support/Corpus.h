// Replay of a fuzzer's corpus in the normal test build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Calls replay with the bytes of every regular file in fuzz/<folder> of the source tree (the
// seeds and any inputs that once failed), each inside a trace naming the file. Returns how
// many files it replayed; a missing folder is a test failure and replays none.
int ReplayCorpus(const std::string& folder,
                 const std::function<void(const std::uint8_t* data, std::size_t size)>& replay);
