#!/usr/bin/env bash
# Installs what is missing, builds and runs every test through ctest; then
# builds the program a second time with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan) and runs every test again there.
# CALDERIS_NO_SANITIZE=1 skips the second pass.
#
# Both passes run the operation tests on SQLite and on a throwaway
# PostgreSQL server of their own (scripts/pgserver.sh), which is stopped and
# removed when the script ends, also after a failure.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
./scripts/setup.sh
pgdir=$(mktemp -d /tmp/calderis-pg.XXXXXX)
trap '"$root/scripts/pgserver.sh" stop "$pgdir"' EXIT
"$root/scripts/pgserver.sh" start "$pgdir" > /dev/null
# CALDERIS_PG_HOST, CALDERIS_PG_PORT, CALDERIS_PG_USER for the tests.
. "$pgdir/env"
launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" > build.log 2>&1 || { cat build.log; exit 1; }
cmake --build build -j"$(nproc)" >> build.log 2>&1 || { tail -80 build.log; exit 1; }
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")

if [ "${CALDERIS_NO_SANITIZE:-0}" != 0 ]; then
  echo "sanitizer pass skipped (CALDERIS_NO_SANITIZE)"
  exit 0
fi
# The sanitizer build's tests carry ASAN_OPTIONS and UBSAN_OPTIONS that make
# any report fail the test (cmake/CommonConfig.cmake).
echo "sanitizer pass (AddressSanitizer, UndefinedBehaviorSanitizer): build-asan"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCALDERIS_SANITIZE=ON "${launcher[@]}" \
  > build-asan.log 2>&1 || { cat build-asan.log; exit 1; }
cmake --build build-asan -j"$(nproc)" >> build-asan.log 2>&1 || { tail -80 build-asan.log; exit 1; }
cd build-asan
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
