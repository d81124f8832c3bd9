#include "app/windowbounds.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdint>

namespace {

// The strip along the top of the outer bounds where the title bar is; a window is
// reachable while any of it lies on a screen.
constexpr int kTitleStrip = 20;

int64_t Gap(int64_t lowA, int64_t highA, int64_t lowB, int64_t highB) {
  return std::max<int64_t>({0, lowB - highA, lowA - highB});
}

int64_t SquaredDistance(const QRect& a, const QRect& b) {
  int64_t dx = Gap(a.left(), a.right(), b.left(), b.right());
  int64_t dy = Gap(a.top(), a.bottom(), b.top(), b.bottom());
  return dx * dx + dy * dy;
}

// `low` moved as little as possible so that [low, low + size) lies within `area`, or
// starts at its beginning when it is larger.
int Within(int low, int size, int areaLow, int areaSize) {
  return std::max(areaLow, std::min(low, areaLow + areaSize - size));
}

}  // namespace

int WithinReach(int value) {
  return std::clamp(value, -kFarthest, kFarthest);
}

QRect KeptOnScreens(const QRect& bounds, const std::vector<ScreenArea>& screens) {
  QRect all;
  for (const ScreenArea& s : screens) all |= s.geometry;
  QRect outer = bounds;
  if (!screens.empty()) outer.setSize(bounds.size().boundedTo(all.size()));
  QRect title(outer.left(), outer.top(), std::max(outer.width(), 1),
              std::clamp(outer.height(), 1, kTitleStrip));
  const ScreenArea* nearest = nullptr;
  for (const ScreenArea& s : screens) {
    if (s.geometry.intersects(title)) return outer;
    if (!nearest || SquaredDistance(outer, s.geometry) < SquaredDistance(outer, nearest->geometry))
      nearest = &s;
  }
  if (!nearest) return outer;
  const QRect& a = nearest->available;
  QRect moved = outer;
  moved.moveTo(Within(outer.left(), outer.width(), a.left(), a.width()),
               Within(outer.top(), outer.height(), a.top(), a.height()));
  return moved;
}

std::vector<ScreenArea> ApplicationScreens() {
  std::vector<ScreenArea> areas;
  for (QScreen* s : QGuiApplication::screens())
    areas.push_back({s->geometry(), s->availableGeometry()});
  return areas;
}
