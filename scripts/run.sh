#!/usr/bin/env bash
# Installs what is missing, builds Brixel and starts it: run.sh [image-file]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
arg=()
[ $# -gt 0 ] && arg=("$(realpath -m "$1")")
bash "$root/scripts/deps.sh" build
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIXEL_TESTS=OFF >/dev/null
cmake --build "$root/build/release" --target brixel
exec "$root/build/release/app/brixel" "${arg[@]}"
