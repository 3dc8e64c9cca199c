// The artwork's cache: per thread, the last few pieces of plans built, each kept with its
// whole input, and the last few plans whole. A piece is a function of its key alone, so a
// plan given out equals one built afresh; a plan that points into a piece built anew since is
// made again before use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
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
  // The piece of key, built where none is kept. at, when given, is told where the piece lies
  // and its stamp there: while Stamp of that place stays the same, the piece is still there.
  template <typename Build>
  Piece& Get(const Key& key, Build build, std::pair<std::size_t, std::uint64_t>* at = nullptr) {
    std::size_t i = recent_[0];
    if (!Holds(i, key)) {
      i = recent_[1];
      if (!Holds(i, key)) {
        i = N;
        for (std::size_t k = 0; k < N && i == N; ++k) {
          if (Holds(k, key)) i = k;
        }
        if (i == N) {
          i = next_;
          next_ = (next_ + 1) % N;
          filled_[i] = false;  // until the new piece is complete
          build(key, pieces_[i]);
          keys_[i] = key;
          filled_[i] = true;
          stamps_[i] = ++built_;
        }
      }
      Found(i);
    }
    if (at != nullptr) *at = {i, stamps_[i]};
    return pieces_[i];
  }

  std::uint64_t Stamp(std::size_t i) const { return stamps_[i]; }

private:
  bool Holds(std::size_t i, const Key& key) const { return filled_[i] && keys_[i] == key; }
  void Found(std::size_t i) {
    if (i != recent_[0]) {
      recent_[1] = recent_[0];
      recent_[0] = i;
    }
  }

  std::array<Key, N> keys_{};
  std::array<Piece, N> pieces_{};
  std::array<bool, N> filled_{};
  std::array<std::size_t, 2> recent_{};
  // Of each place, the count of pieces built when its piece was.
  std::array<std::uint64_t, N> stamps_{};
  std::uint64_t built_ = 0;
  std::size_t next_ = 0;
};

// Kept between calls on each thread: the bar paints a trough, then a fill and an overlay for
// its total and for each of its parts in turn, of a few thicknesses and lengths. Recent plans
// are kept whole too, keyed on their drawing; they point into the pieces, so a plan whose
// pieces were built anew since (another plan's took their places) is made again before use.
class PlanCache {
public:
  Plan Get(const Drawing& d) {
    Entry& e = plans_.Get(d, [this](const Drawing& key, Entry& entry) { Fill(key, entry); });
    if (across_.Stamp(e.across.first) != e.across.second || along_.Stamp(e.along.first) != e.along.second)
      Fill(d, e);
    return e.plan;
  }

  // How many plans were made: while it stays the same, every plan given out since still
  // points at what it was made of.
  std::uint64_t Made() const { return made_; }

private:
  struct Entry {
    Plan plan{};
    std::vector<Argb> image;  // the plan's short rows
    // Where its pieces lie, and their stamps there.
    std::pair<std::size_t, std::uint64_t> across{}, along{};
  };

  void Fill(const Drawing& d, Entry& e) {
    const Across& across = across_.Get(
        AcrossOf(d), [](const AcrossKey& key, Across& piece) { BuildAcross(key, piece); }, &e.across);
    const Along& along = along_.Get(
        AlongOf(d), [](const AlongKey& key, Along& piece) { BuildAlong(key, piece); }, &e.along);
    e.plan = MakePlan(across, along, e.image);
    ++made_;
  }

  KeptPieces<AcrossKey, Across, 8> across_;
  KeptPieces<AlongKey, Along, 8> along_;
  KeptPieces<Drawing, Entry, 8> plans_;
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
