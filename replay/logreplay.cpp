#include "replay/logreplay.h"

bool IsHeaderLine(const std::string& t) {
  return t.size() == 19 && t[2] == '.' && t[5] == '.' && t[13] == ':' && t[16] == ':';
}

plat::Extended HoursOfDay(plat::TDateTime time) {
  int h, m, s, ms;
  plat::DecodeTime(time, h, m, s, ms);
  return h + (m * 60000.0L + s * 1000.0L + ms) / 3600000.0L;
}

int32_t ReplayStartHour(plat::TDateTime startTime, int32_t offsetHours) {
  return plat::TruncInt32(HoursOfDay(startTime) + offsetHours);
}

double ReplayX(plat::TDateTime startTime, int32_t startHour, int32_t i) {
  return ReplayXAxis(startTime, startHour).X(i);
}

std::string LineErrorMessage(int32_t lineNo, const std::string& trimmed) {
  return "Error in line " + std::to_string(lineNo) + ": \n\r" + trimmed;
}
