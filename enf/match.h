// The clip's trace against the logs' values at every offset: the correlation of the two
// traces with their means removed, over the seconds both have, and their RMS difference.
// All offsets at once by cross-correlation through the FFT in blocks (overlap-save): the
// clip's values, their squares and its mask of usable seconds against the logs' values,
// squares and mask give, per offset, the count and the sums the correlation is made of,
// so a missing second on either side simply drops out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "enf/reference.h"

namespace enf {

struct Match {
  int64_t start = 0;       // the second on the time line that the clip's second 0 falls on
  double correlation = 0;  // -1 .. 1
  double rmsMhz = 0;       // of the difference of the mean-removed traces
  size_t seconds = 0;      // compared: both have a value
};

// A match counts only over at least this share of the clip's usable seconds, and never
// over fewer seconds than kMinSeconds.
inline constexpr double kMinCover = 0.9;
inline constexpr size_t kMinSeconds = 20;

class Matcher {
 public:
  Matcher(const Reference& reference, int threads);
  // The best `count` matches of the clip (NaN: a missing second), best first, no two
  // overlapping (starts at least the clip's length apart). Fewer where there are not as
  // many; none for a clip with fewer than kMinSeconds usable seconds.
  std::vector<Match> Best(const std::vector<double>& clip, size_t count);
  // The same among the starts [from, to] alone.
  std::vector<Match> Best(const std::vector<double>& clip, size_t count, int64_t from, int64_t to);
  // The clip at one start, worked out directly.
  Match At(const std::vector<double>& clip, int64_t start) const;

 private:
  void Score(const std::vector<double>& clip, size_t need, size_t from, size_t to);
  struct Block;

  const Reference& ref_;
  int threads_;
  double mean_ = 0;           // of the logs' values, taken off them against rounding
  std::vector<float> score_;  // per offset: clip second 0 at hz[i - (clip length - 1)]
};

// How far a match stands above the next: the share of the clip's variance the next one
// leaves unexplained over the share the match leaves, (1 - r2^2) / (1 - r1^2), a negative
// correlation counting as 0.
double Lead(const Match& match, const Match& next);

// A clear match: the best correlates by at least kClearCorrelation and stands kClearLead
// times above the next (or has no rival at all).
inline constexpr double kClearCorrelation = 0.8;
inline constexpr double kClearLead = 1.5;
bool IsClear(const std::vector<Match>& matches);

// One piece of the clip matched on its own.
struct Piece {
  size_t from = 0, to = 0;  // the clip's seconds [from, to)
  bool matched = false;
  Match match;
  int64_t shift = 0;  // seconds from where the anchor puts the piece
  Match there;        // the piece where the anchor puts it
};

// A piece disagrees with the anchor when its own best start lies more than a second away
// and leads the start the anchor gives it kPieceLead times: more than a clear match must,
// as a piece of a minute finds look-alikes near the true start more easily.
inline constexpr double kPieceLead = 2.5;
bool Disagrees(const Piece& piece);

// The disagreeing pieces told one shift where it fits them: the shift (of one of them)
// that the most of them fit nearly as well as their own (its lead under kClearLead) and
// still far better than the anchor's start. A cut or insertion moves every piece after it
// alike, while a piece's own best may be a look-alike of it.
void Agree(const Matcher& matcher, const std::vector<double>& clip, int64_t start,
           std::vector<Piece>& pieces);

// What the pieces are held against: the clearest (by lead) of the whole clip's best match
// and its halves' (a half's only with a correlation of kClearCorrelation). With a piece cut
// out of the middle the whole matches nowhere well, while a half still matches clearly.
struct Anchor {
  Match match;
  size_t from = 0, to = 0;  // the part of the clip matched
  double lead = 0;
  int64_t Start() const { return match.start - int64_t(from); }  // of the clip's second 0
};
Anchor AnchorOf(Matcher& matcher, const std::vector<double>& clip, const std::vector<Match>& whole);

// The clip in pieces of `seconds` (a shorter rest goes with the last piece), each matched on
// its own within the clip's length either side of where `start` (the clip's second 0)
// puts it: searched farther, a piece of a minute or two finds look-alikes.
std::vector<Piece> MatchPieces(Matcher& matcher, const std::vector<double>& clip, size_t seconds,
                               int64_t start);

}  // namespace enf
