#pragma once
// Where a secondary window goes so that it hides nothing the user works on.
#include <QRect>

#include <vector>

namespace plat {

// A window of size, in screen coordinates, beside anchor at the height top:
// right of it, else left of it, else along the screen's right or left edge,
// else below or above it, each moved into screen. The first place that
// covers none of avoid wins; failing that, the first that covers none of
// avoid's leading entries (the most important first); failing all, the first.
QRect PlaceBeside(const QRect& anchor, QSize size, int top, const QRect& screen, const std::vector<QRect>& avoid);

}  // namespace plat
