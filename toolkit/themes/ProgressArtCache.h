// The artwork's cache: per thread, the last few pieces of plans built, each kept with its
// whole input, and the last few plans whole. A piece is a function of its key alone, so a
// plan given out equals one built afresh; a plan that points into a piece built anew since is
// made again before use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolkit/themes/ProgressArtPlan.h"

namespace ky {

namespace progress_art {

namespace detail {

// The last few pieces built, each a function of its key alone. The two found last are asked
// first (the bar alternates a fill and an overlay); the oldest piece is replaced on a miss.
template <typename Key, typename Piece, std::size_t N>
class KeptPieces {
public:
  template <typename Build>
  Piece& Get(const Key& key, Build build) {
    if (Holds(recent_[0], key)) return pieces_[recent_[0]];
    if (Holds(recent_[1], key)) return Found(recent_[1]);
    for (std::size_t i = 0; i < N; ++i) {
      if (Holds(i, key)) return Found(i);
    }
    const std::size_t i = next_;
    next_ = (next_ + 1) % N;
    filled_[i] = false;  // until the new piece is complete
    build(key, pieces_[i]);
    keys_[i] = key;
    filled_[i] = true;
    return Found(i);
  }

private:
  bool Holds(std::size_t i, const Key& key) const { return filled_[i] && keys_[i] == key; }
  Piece& Found(std::size_t i) {
    if (i != recent_[0]) {
      recent_[1] = recent_[0];
      recent_[0] = i;
    }
    return pieces_[i];
  }

  std::array<Key, N> keys_{};
  std::array<Piece, N> pieces_{};
  std::array<bool, N> filled_{};
  std::array<std::size_t, 2> recent_{};
  std::size_t next_ = 0;
};

// Kept between calls on each thread: the bar paints a trough, then a fill and an overlay for
// its total and for each of its parts in turn, of a few thicknesses and lengths. Recent plans
// are kept whole too, keyed on their drawing; they point into the pieces, so a plan made
// before any piece was built anew is made again before use.
class PlanCache {
public:
  Plan Get(const Drawing& d) {
    Entry& e = plans_.Get(d, [this](const Drawing& key, Entry& entry) { Fill(key, entry); });
    if (e.generation != generation_) Fill(d, e);
    return e.plan;
  }

  // How many plans were made: while it stays the same, every plan given out since still
  // points at what it was made of.
  std::uint64_t Made() const { return made_; }

private:
  struct Entry {
    Plan plan{};
    std::vector<Argb> image;       // the plan's short rows
    std::uint64_t generation = 0;  // of the pieces it points into
  };

  void Fill(const Drawing& d, Entry& e) {
    const Across& across = across_.Get(AcrossOf(d), [this](const AcrossKey& key, Across& piece) {
      ++generation_;
      BuildAcross(key, piece);
    });
    const Along& along = along_.Get(AlongOf(d), [this](const AlongKey& key, Along& piece) {
      ++generation_;
      BuildAlong(key, piece);
    });
    e.plan = MakePlan(across, along, e.image);
    e.generation = generation_;
    ++made_;
  }

  KeptPieces<AcrossKey, Across, 8> across_;
  KeptPieces<AlongKey, Along, 8> along_;
  KeptPieces<Drawing, Entry, 8> plans_;
  std::uint64_t generation_ = 0;  // how many pieces were built
  std::uint64_t made_ = 0;
};

inline PlanCache& Cache() {
  thread_local PlanCache cache;
  return cache;
}

inline Plan CachedPlan(const Drawing& d) { return Cache().Get(d); }

}  // namespace detail

}  // namespace progress_art

}  // namespace ky
