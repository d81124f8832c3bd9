// The stored outer bounds of the main window made usable: a window that cannot be seen,
// moved or closed is no use, whatever the settings file says.
#pragma once

#include <QRect>
#include <QSize>

#include <vector>

// The smallest client area of the main window. It is the window's minimum size, so that
// no drag goes below it and every size a user can give the window is restored as it
// was; stored sizes below it are raised to it.
inline constexpr QSize kMinClientSize{120, 40};

// Stored edges and sizes lie within this distance of 0 (Qt's largest widget size), so
// that no edge of the window overflows; no screen reaches so far.
inline constexpr int kFarthest = (1 << 24) - 1;
int WithinReach(int value);

struct ScreenArea {
  QRect geometry;   // the whole screen
  QRect available;  // without the system's panels
};

// Bounds (frame included) made usable on the screens. A size larger than all screens
// together is reduced to theirs: no drag makes a window so large, and its title bar and
// its drawing would reach far beyond every screen. Bounds whose title bar lies on none of
// the screens, as when the monitor they were on is gone, are moved onto the nearest
// screen's available area, as far as needed to lie within it. Any other bounds stay.
QRect KeptOnScreens(const QRect& outer, const std::vector<ScreenArea>& screens);
// The screens of the running application.
std::vector<ScreenArea> ApplicationScreens();
