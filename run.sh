#!/usr/bin/env bash
# Installs what is missing, builds, creates a demo database beside the
# program when there is none, and starts Calderis.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > build.log 2>&1 || { cat build.log; exit 1; }
cmake --build build -j"$(nproc)" >> build.log 2>&1 || { tail -50 build.log; exit 1; }
if [ ! -f build/app/tepa.dll ]; then
  build/tools/calderis-admin demo build/app
fi
exec build/app/calderis
