#!/usr/bin/env bash
# Installs what is missing, builds Brixel and starts it: run.sh [image-file]
# or installs it: run.sh --install [prefix]   (prefix /usr/local by default)
# The program has its own build folder and options, so running it never
# reconfigures a developer's build.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
install=""
if [ "${1:-}" = --install ]; then
  install="${2:-/usr/local}"
  set --
fi
arg=()
[ $# -gt 0 ] && arg=("$(realpath -m "$1")")
bash "$root/scripts/deps.sh" build
out="$root/build/run"
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBRIXEL_GUI=ON -DBRIXEL_TESTS=OFF -DBRIXEL_BENCH=OFF -DBRIXEL_SANITIZE=OFF -DBRIXEL_TSAN=OFF -DBRIXEL_FUZZ=OFF >/dev/null
if [ -n "$install" ]; then
  cmake --build "$out" --parallel "$(nproc)"
  exec cmake --install "$out" --prefix "$install"
fi
cmake --build "$out" --target brixel --parallel "$(nproc)"
exec "$out/app/brixel" "${arg[@]}"
