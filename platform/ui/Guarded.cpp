/*
 * Holds the one UI exception handler in a function-local static. An exception goes to standard
 * error when no handler is set or the handler itself throws.
 */
#include "platform/ui/Guarded.h"

#include <cstdio>

namespace plat {

namespace {
TUiExceptionHandler& Handler() {
  static TUiExceptionHandler h;
  return h;
}
}  // namespace

void SetUiExceptionHandler(TUiExceptionHandler handler) { Handler() = std::move(handler); }

void HandleUiException(const std::exception& e) {
  if (Handler()) {
    try {
      Handler()(e);
      return;
    } catch (...) {
    }
  }
  std::fprintf(stderr, "%s\n", e.what());
}

}  // namespace plat
