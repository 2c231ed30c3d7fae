/*
 * Rectangle geometry with no widgets. OnScreen pushes a rectangle inside a screen, PlaceBeside
 * tries fixed candidate spots against shrinking prefixes of the rectangles to avoid, and
 * FitToScreens fits a stored rectangle to the screen it overlaps most.
 */
#include "platform/ui/Placement.h"

#include <algorithm>
#include <cstdint>

namespace plat {

namespace {

QRect OnScreen(QRect r, const QRect& screen) {
  // Left is clamped to [screen.left, screen.right+1-width]: on screen 0..1919, a 400-wide rect at
  // 1700 moves to 1520; one wider than the screen aligns with its left edge.
  r.moveLeft(std::max(screen.left(), std::min(r.left(), screen.right() + 1 - r.width())));
  r.moveTop(std::max(screen.top(), std::min(r.top(), screen.bottom() + 1 - r.height())));
  return r;
}

}  // namespace

QRect PlaceBeside(const QRect& anchor, QSize size, int top, const QRect& screen, const std::vector<QRect>& avoid) {
  const int w = size.width(), h = size.height();
  const QRect places[] = {
      OnScreen(QRect(anchor.right() + 1, top, w, h), screen),
      OnScreen(QRect(anchor.left() - w, top, w, h), screen),
      OnScreen(QRect(screen.right() + 1 - w, top, w, h), screen),
      OnScreen(QRect(screen.left(), top, w, h), screen),
      OnScreen(QRect(anchor.left(), anchor.bottom() + 1, w, h), screen),
      OnScreen(QRect(anchor.left(), anchor.top() - h, w, h), screen),
  };
  // n is how many leading avoid entries still count, dropping the last first; with avoid empty the
  // loop does not run and places[0] wins.
  for (size_t n = avoid.size(); n > 0; --n)
    for (const QRect& p : places)
      if (std::none_of(avoid.begin(), avoid.begin() + n, [&p](const QRect& a) { return a.intersects(p); }))
        return p;
  return places[0];
}

QRect FitToScreens(const QRect& stored, const std::vector<QRect>& screens) {
  const QRect* best = nullptr;
  int64_t bestArea = 0;
  for (const QRect& s : screens) {
    const QRect common = s.intersected(stored);
    // The product is taken in 64 bits for large rectangles; no overlap gives 0, which never wins,
    // and ties keep the earlier screen.
    const int64_t area = int64_t(common.width()) * common.height();
    if (area > bestArea) {
      bestArea = area;
      best = &s;
    }
  }
  if (!best) return QRect();
  // The size is capped to the chosen screen before moving, so the result lies wholly on it.
  return OnScreen(QRect(stored.topLeft(), stored.size().boundedTo(best->size())), *best);
}

}  // namespace plat
