// The windows' font: "MS Sans Serif" with an 11-pixel character height, or, where that
// font does not exist, a sans-serif of similar widths at the same height.
#pragma once

#include <QFont>

inline QFont ProgramFont(int pixelSize = 11, bool bold = false) {
  static const bool substituted = [] {
    QFont::insertSubstitutions("MS Sans Serif", {"Microsoft Sans Serif", "Liberation Sans", "Arial",
                                                 "DejaVu Sans Condensed", "DejaVu Sans"});
    return true;
  }();
  (void)substituted;
  QFont f("MS Sans Serif");
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  return f;
}
