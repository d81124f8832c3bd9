/*
 * Finds where a clip's trace fits a long reference trace and judges how far the fit can be relied
 * on. Best has Score rate a range of offsets through the FFT, picks peaks greedily and has At work
 * out each pick directly. Lead compares two matches, and the anchor and piece functions build on
 * it: AnchorOf settles one start for the clip, MatchPieces searches around that start for each
 * piece, and Agree then reconciles the shifts. Score overwrites the member score_, so one Matcher
 * must not run two searches at the same time.
 */
#include "enf/match.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "enf/fft.h"
#include "enf/trace.h"

namespace enf {

namespace {

constexpr float kNoScore = -2;  // below every correlation
// Below this variance a trace is flat: no correlation (a tenth of a mHz).
constexpr double kFlatVariance = 1e-8;

using Spectrum = std::vector<std::complex<double>>;

// Gives 1 for n = 0 and n itself when it is already a power of two.
size_t PowerOfTwoFrom(size_t n) {
  size_t p = 1;
  while (p < n) p *= 2;
  return p;
}

size_t UsableOf(const std::vector<double>& clip) {
  return size_t(std::count_if(clip.begin(), clip.end(), [](double v) { return !std::isnan(v); }));
}

// The 1e-9 keeps a product that rounding left just above a whole number from being raised by one.
// 100 usable seconds need 90; 20 would need 18, but the floor of kMinSeconds holds.
size_t Need(size_t usable) {
  return std::max(kMinSeconds, size_t(std::ceil(kMinCover * double(usable) - 1e-9)));
}

}  // namespace

// The clip's three spectra and one thread's room for a block of the logs.
struct Matcher::Block {
  // The arrays start at zero, which Score relies on to pad the clip and to blank its missing
  // seconds.
  explicit Block(size_t size)
      : fft(size),
        mask(size),
        value(size),
        square(size),
        spectra(3, Spectrum(fft.Bins())),
        product(fft.Bins()),
        sums(6, std::vector<double>(size)) {}
  RealFft fft;
  std::vector<double> mask, value, square;
  std::vector<Spectrum> spectra;
  Spectrum product;
  std::vector<std::vector<double>> sums;  // n, Sx, Sxx, Sy, Syy, Sxy per offset

  // The forward transforms of the three arrays.
  void Transform(std::vector<Spectrum>& out) {
    fft.Forward(mask.data(), out[0].data());
    fft.Forward(value.data(), out[1].data());
    fft.Forward(square.data(), out[2].data());
  }
  // sums[at] = the correlation of the clip's spectrum a with the logs' spectrum b.
  void Correlate(const Spectrum& clip, const Spectrum& logs, size_t at) {
    // The conjugate makes this a correlation instead of a convolution: value j becomes the sum
    // over t of clip[t] * logs[j + t], still multiplied by the transform size.
    for (size_t k = 0; k < product.size(); ++k) product[k] = logs[k] * std::conj(clip[k]);
    fft.Inverse(product.data(), sums[at].data());
  }
};

// The mean is taken once and the reference is kept by reference, so it must outlive the matcher
// and keep its values. With no usable value the mean stays 0.
Matcher::Matcher(const Reference& reference, int threads) : ref_(reference), threads_(threads) {
  double sum = 0;
  size_t n = 0;
  for (float v : ref_.hz)
    if (!std::isnan(v)) {
      sum += double(v);
      ++n;
    }
  mean_ = n ? sum / double(n) : 0;
}

// Scores the offsets [from, to] (indices into score_), the others none.
void Matcher::Score(const std::vector<double>& clip, size_t need, size_t from, size_t to) {
  const size_t length = clip.size(), total = ref_.hz.size();
  // A clip of 600 seconds gets size 8192 and so 7593 valid offsets. The last length - 1 results of
  // a block wrap round its end and are left to the next block.
  const size_t size = PowerOfTwoFrom(std::max<size_t>(4 * length, 8192));
  const size_t valid = size - length + 1;  // offsets per block
  score_.assign(total + length - 1, kNoScore);
  const size_t firstBlock = from / valid, blocks = to / valid + 1 - firstBlock;

  double clipMean = 0;
  for (double v : clip)
    if (!std::isnan(v)) clipMean += v;
  // Cannot divide by zero: Best turns away clips with fewer than kMinSeconds usable seconds before
  // calling this.
  clipMean /= double(UsableOf(clip));
  std::vector<Spectrum> clipSpectra(3);
  {
    Block b(size);
    for (size_t t = 0; t < length; ++t)
      if (!std::isnan(clip[t])) {
        b.mask[t] = 1;
        b.value[t] = clip[t] - clipMean;
        b.square[t] = b.value[t] * b.value[t];
      }
    clipSpectra.assign(3, Spectrum(b.fft.Bins()));
    b.Transform(clipSpectra);
  }

  // The clip's spectra are shared and only read here. Each call makes its own Block, because a
  // RealFft serves one thread at a time, and different blocks write different elements of score_.
  InSlices(blocks, threads_, [&](size_t sliceFrom, size_t sliceTo) {
    Block b(size);
    std::vector<Spectrum> logs(3, Spectrum(b.fft.Bins()));
    for (size_t block = firstBlock + sliceFrom; block < firstBlock + sliceTo; ++block) {
      // Negative in block 0, where the clip hangs over the start of the reference; indices outside
      // it count as missing seconds.
      const int64_t first = int64_t(block * valid) - int64_t(length - 1);  // ref index of j = 0
      for (size_t j = 0; j < size; ++j) {
        const int64_t i = first + int64_t(j);
        const bool has = i >= 0 && i < int64_t(total) && !std::isnan(ref_.hz[size_t(i)]);
        const double x = has ? double(ref_.hz[size_t(i)]) - mean_ : 0;
        b.mask[j] = has;
        b.value[j] = x;
        b.square[j] = x * x;
      }
      b.Transform(logs);
      b.Correlate(clipSpectra[0], logs[0], 0);  // n
      b.Correlate(clipSpectra[0], logs[1], 1);  // Sx: the logs' values
      b.Correlate(clipSpectra[0], logs[2], 2);  // Sxx
      b.Correlate(clipSpectra[1], logs[0], 3);  // Sy: the clip's values
      b.Correlate(clipSpectra[2], logs[0], 4);  // Syy
      b.Correlate(clipSpectra[1], logs[1], 5);  // Sxy
      const double scale = 1.0 / double(size);
      for (size_t j = 0; j < valid; ++j) {
        const size_t q = block * valid + j;
        if (q > to) break;
        if (q < from) continue;
        // A count of seconds is whole, so rounding removes the transform's noise before the
        // comparison with need. As need is at least kMinSeconds, the divisions by n below are
        // sound.
        const double n = std::round(b.sums[0][j] * scale);
        if (n < double(need)) continue;
        const double sx = b.sums[1][j] * scale, sxx = b.sums[2][j] * scale;
        const double sy = b.sums[3][j] * scale, syy = b.sums[4][j] * scale;
        const double sxy = b.sums[5][j] * scale;
        // These are sums over n seconds, not averages, hence the flatness limit times n. The means
        // are those of the shared seconds alone, so the earlier subtraction of overall means does
        // not alter the result.
        const double vx = sxx - sx * sx / n, vy = syy - sy * sy / n, cov = sxy - sx * sy / n;
        if (vx <= kFlatVariance * n || vy <= kFlatVariance * n) continue;
        score_[q] = float(cov / std::sqrt(vx * vy));
      }
    }
  });
}

// Two passes over the shared seconds: the first finds their means, the second the sums around
// them. No minimum cover applies here, so callers may get a match over few seconds, or one with
// seconds 0 and correlation 0.
Match Matcher::At(const std::vector<double>& clip, int64_t start) const {
  const int64_t p = start - ref_.first;
  double sx = 0, sy = 0;
  Match m;
  m.start = start;
  auto both = [&](size_t t, double& x) {
    const int64_t i = p + int64_t(t);
    if (std::isnan(clip[t]) || i < 0 || i >= int64_t(ref_.hz.size())) return false;
    x = double(ref_.hz[size_t(i)]);
    return !std::isnan(x);
  };
  double x;
  for (size_t t = 0; t < clip.size(); ++t)
    if (both(t, x)) {
      sx += x;
      sy += clip[t];
      ++m.seconds;
    }
  if (m.seconds == 0) return m;
  const double mx = sx / double(m.seconds), my = sy / double(m.seconds);
  double vx = 0, vy = 0, cov = 0, diff = 0;
  for (size_t t = 0; t < clip.size(); ++t)
    if (both(t, x)) {
      const double dx = x - mx, dy = clip[t] - my;
      vx += dx * dx;
      vy += dy * dy;
      cov += dx * dy;
      // Differences are taken after removing each mean, so a constant offset between the traces
      // adds nothing to the RMS.
      diff += (dy - dx) * (dy - dx);
    }
  m.correlation = vx > 0 && vy > 0 ? cov / std::sqrt(vx * vy) : 0;
  m.rmsMhz = 1000 * std::sqrt(diff / double(m.seconds));
  return m;
}

std::vector<Match> Matcher::Best(const std::vector<double>& clip, size_t count) {
  // The outermost starts at which the clip still shares one second with the reference's range.
  return Best(clip, count, ref_.first - int64_t(clip.size()) + 1,
              ref_.first + int64_t(ref_.hz.size()) - 1);
}

std::vector<Match> Matcher::Best(const std::vector<double>& clip, size_t count, int64_t from,
                                 int64_t to) {
  std::vector<Match> best;
  const size_t usable = UsableOf(clip);
  if (usable < kMinSeconds || ref_.hz.empty() || clip.empty()) return best;
  // Offset index q: clip second 0 at hz[q - (clip length - 1)].
  const int64_t shift = int64_t(clip.size()) - 1 - ref_.first;
  const int64_t last = int64_t(ref_.hz.size() + clip.size()) - 2;
  // With first = 1000, 500 reference values and a clip of 100, shift is -901: start 1000 becomes
  // offset 99 and the last start, 1499, becomes 598. Starts beyond the range are cut off; if none
  // remain, the result is empty.
  const int64_t lo = std::max<int64_t>(0, from + shift), hi = std::min(last, to + shift);
  if (lo > hi) return best;
  Score(clip, Need(usable), size_t(lo), size_t(hi));
  // The best offset of each stretch of `chunk` offsets; a pick wipes out the offsets it
  // overlaps and the stretches they touch are looked at again.
  const size_t chunk = clip.size(), chunks = (score_.size() + chunk - 1) / chunk;
  std::vector<size_t> top(chunks);
  auto look = [&](size_t c) {
    const auto begin = score_.begin() + ptrdiff_t(c * chunk);
    const auto end = score_.begin() + ptrdiff_t(std::min(score_.size(), (c + 1) * chunk));
    top[c] = size_t(std::max_element(begin, end) - score_.begin());
  };
  for (size_t c = 0; c < chunks; ++c) look(c);
  while (best.size() < count) {
    size_t q = top[0];
    // The strict comparison lets the earliest offset win a tie.
    for (size_t c = 1; c < chunks; ++c)
      if (score_[top[c]] > score_[q]) q = top[c];
    // Only offsets that were wiped out or never scored are left, so fewer than count matches are
    // returned.
    if (score_[q] <= kNoScore) break;
    best.push_back(At(clip, ref_.first + int64_t(q) - int64_t(clip.size() - 1)));
    // Wiping chunk - 1 offsets on either side keeps later picks at least a clip length away. That
    // touches at most three stretches, so only those need a new maximum.
    const size_t lo = q >= chunk - 1 ? q - (chunk - 1) : 0;
    const size_t hi = std::min(score_.size() - 1, q + chunk - 1);
    std::fill(score_.begin() + ptrdiff_t(lo), score_.begin() + ptrdiff_t(hi + 1), kNoScore);
    for (size_t c = lo / chunk; c <= hi / chunk; ++c) look(c);
  }
  return best;
}

// With correlations 0.95 and 0.8 this is 0.36 / 0.0975, about 3.7. The floor of 1e-12 keeps a
// perfect match from dividing by zero.
double Lead(const Match& match, const Match& next) {
  // The hum follows the grid: a negative correlation explains nothing.
  auto unexplained = [](const Match& m) {
    const double r = std::max(0.0, m.correlation);
    return 1 - r * r;
  };
  return unexplained(next) / std::max(1e-12, unexplained(match));
}

bool IsClear(const std::vector<Match>& matches) {
  if (matches.empty() || matches[0].correlation < kClearCorrelation) return false;
  return matches.size() < 2 || Lead(matches[0], matches[1]) >= kClearLead;
}

namespace {

// No match ranks lowest with 0, while a match without a rival gets a very large lead.
double LeadOf(const std::vector<Match>& best) {
  if (best.empty()) return 0;
  return best.size() < 2 ? 1e9 : Lead(best[0], best[1]);
}

}  // namespace

Anchor AnchorOf(Matcher& matcher, const std::vector<double>& clip,
                const std::vector<Match>& whole) {
  Anchor anchor;
  anchor.to = clip.size();
  anchor.lead = LeadOf(whole);
  if (!whole.empty()) anchor.match = whole[0];
  const size_t half = clip.size() / 2;
  // A clip of 601 seconds is tried as [0, 300) and [300, 601). A half replaces the anchor only
  // with a greater lead, so on a tie the whole clip stays.
  for (size_t from : {size_t(0), half}) {
    const size_t to = from ? clip.size() : half;
    const std::vector<double> part(clip.begin() + ptrdiff_t(from), clip.begin() + ptrdiff_t(to));
    const std::vector<Match> best = matcher.Best(part, 2);
    if (LeadOf(best) > anchor.lead && best[0].correlation >= kClearCorrelation) {
      // This start belongs to the half's first second; Anchor::Start subtracts from to get back to
      // the clip's second 0.
      anchor.match = best[0];
      anchor.from = from;
      anchor.to = to;
      anchor.lead = LeadOf(best);
    }
  }
  return anchor;
}

// seconds must be above 0, or the first loop would not advance. With 60, a clip of 150 keeps its
// rest of 30 as a piece, while a clip of 140 ends with the piece [60, 140).
std::vector<Piece> MatchPieces(Matcher& matcher, const std::vector<double>& clip, size_t seconds,
                               int64_t start) {
  std::vector<Piece> pieces;
  for (size_t from = 0; from < clip.size(); from += seconds) {
    Piece p;
    p.from = from;
    p.to = std::min(clip.size(), from + seconds);
    if (p.to - p.from < seconds / 2 && !pieces.empty()) {
      pieces.back().to = p.to;  // a short rest goes with the piece before
      break;
    }
    pieces.push_back(p);
  }
  for (Piece& p : pieces) {
    const std::vector<double> part(clip.begin() + ptrdiff_t(p.from),
                                   clip.begin() + ptrdiff_t(p.to));
    const int64_t expected = start + int64_t(p.from), reach = int64_t(clip.size());
    const std::vector<Match> best = matcher.Best(part, 1, expected - reach, expected + reach);
    // The piece stays unmatched with shift 0, and Disagrees then passes over it.
    if (best.empty()) continue;
    p.matched = true;
    p.match = best[0];
    p.shift = best[0].start - expected;
    p.there = matcher.At(part, expected);
  }
  Agree(matcher, clip, start, pieces);
  return pieces;
}

// Correlations of 0.95 at its own start and 0.85 at the anchor's give a lead of about 2.8, enough
// to disagree if the shift exceeds one second.
bool Disagrees(const Piece& piece) {
  return piece.matched && std::llabs(piece.shift) > 1 &&
         Lead(piece.match, piece.there) >= kPieceLead;
}

void Agree(const Matcher& matcher, const std::vector<double>& clip, int64_t start,
           std::vector<Piece>& pieces) {
  auto partOf = [&](const Piece& p) {
    return std::vector<double>(clip.begin() + ptrdiff_t(p.from), clip.begin() + ptrdiff_t(p.to));
  };
  // The shift that explains the most disagreeing pieces nearly as well as their own.
  auto fits = [&](const Piece& p, int64_t shift, Match& at) {
    at = matcher.At(partOf(p), start + int64_t(p.from) + shift);
    // Both tests are needed: the shift must be nearly as good as the piece's own start, and
    // clearly better than the anchor's.
    return Lead(p.match, at) < kClearLead && Lead(at, p.there) >= kPieceLead;
  };
  int64_t common = 0;
  // A candidate fits its own shift, so starting at 1 demands a second piece that supports it.
  // Among equally supported shifts the first one found stays.
  size_t most = 1;
  for (const Piece& candidate : pieces) {
    if (!Disagrees(candidate)) continue;
    size_t n = 0;
    Match at;
    for (const Piece& p : pieces) n += Disagrees(p) && fits(p, candidate.shift, at);
    if (n > most) {
      most = n;
      common = candidate.shift;
    }
  }
  // A disagreeing piece is more than a second off, so 0 can only mean that no shift was found.
  if (common == 0) return;
  for (Piece& p : pieces) {
    Match at;
    if (Disagrees(p) && p.shift != common && fits(p, common, at)) {
      // Match and shift change together, and the fit just tested means that the piece still
      // disagrees with the anchor.
      p.match = at;
      p.shift = common;
    }
  }
}

}  // namespace enf
