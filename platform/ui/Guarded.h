#pragma once
// Exceptions must not unwind through Qt's event delivery. Every handler that
// the platform layer calls from a Qt signal or event runs through RunGuarded,
// which hands an escaping exception to the installed handler (the
// application's error box; standard error until one is installed).
#include <exception>
#include <functional>

namespace plat {

using TUiExceptionHandler = std::function<void(const std::exception&)>;
void SetUiExceptionHandler(TUiExceptionHandler handler);
void HandleUiException(const std::exception& e);

template <class F>
void RunGuarded(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    HandleUiException(e);
  }
}

}  // namespace plat
