#!/usr/bin/env bash
# Installs what is missing, builds everything with the sanitizers and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/deps.sh" test
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

# Main test build: AddressSanitizer + UndefinedBehaviorSanitizer. No
# benchmarks: they are run from an optimised build of their own.
cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DBRIXEL_SANITIZE=ON -DBRIXEL_BENCH=OFF >/dev/null
cmake --build "$root/build/test" -j "$jobs"
ctest --test-dir "$root/build/test" -j "$jobs" --output-on-failure

# Threads under ThreadSanitizer: the GIF and platform tests, compiling and
# running only the painter and threading cases.
cmake -S "$root" -B "$root/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DBRIXEL_TSAN=ON -DBRIXEL_GUI=OFF -DBRIXEL_BENCH=OFF \
      "-DBRIXEL_TEST_FILTER=Painter*:UiThread*:ThreadList*" >/dev/null
cmake --build "$root/build/tsan" -j "$jobs" --target brixel_gif_tests platform_tests
ctest --test-dir "$root/build/tsan" -j "$jobs" --output-on-failure \
      -R '^(brixel_gif_tests|platform_tests)$'
