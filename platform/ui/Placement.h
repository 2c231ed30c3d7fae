#pragma once
// Where a window goes: a secondary one so that it hides nothing the user works
// on, a stored one so that it fits the screens of this run.
#include <QRect>

#include <vector>

namespace plat {

// A window of size, in screen coordinates, beside anchor at the height top:
// right of it, else left of it, else along the screen's right or left edge,
// else below or above it, each moved into screen. The first place that
// covers none of avoid wins; failing that, the first that covers none of
// avoid's leading entries (the most important first); failing all, the first.
QRect PlaceBeside(const QRect& anchor, QSize size, int top, const QRect& screen, const std::vector<QRect>& avoid);

// A stored window rectangle fitted to the screens (their available areas):
// no larger than the screen it overlaps most, and moved wholly onto it. An
// empty rectangle when it overlaps none.
QRect FitToScreens(const QRect& stored, const std::vector<QRect>& screens);

}  // namespace plat
