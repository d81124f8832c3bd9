/*
 * Collects values into one float a second: Value and Run first pad with NaN up to their second,
 * then append, so seconds must come in ascending order.
 */
#include "enf/reference.h"

#include <cmath>
#include <limits>

namespace enf {

size_t Reference::Values() const {
  size_t n = 0;
  for (float v : hz) n += !std::isnan(v);
  return n;
}

void ReferenceSink::MoveTo(int64_t second) {
  if (ref_.hz.empty()) ref_.first = second;
  const int64_t at = second - ref_.first;
  // With first at 100 and 3 values held, second 105 grows the array to 5 by two NaN.
  if (at > int64_t(ref_.hz.size()))
    ref_.hz.resize(size_t(at), std::numeric_limits<float>::quiet_NaN());
}

void ReferenceSink::Value(int64_t second, int32_t, double hz) {
  MoveTo(second);
  ref_.hz.push_back(float(hz));
}

void ReferenceSink::Run(int64_t first, const int32_t* periods, size_t count,
                        const analysis::PeriodTable& table) {
  MoveTo(first);
  for (size_t i = 0; i < count; ++i) ref_.hz.push_back(float(table.Known(periods[i])));
}

}  // namespace enf
