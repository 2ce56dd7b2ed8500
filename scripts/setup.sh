#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the program need;
# quiet when everything is present.
set -euo pipefail
# postgresql-15, libqt6sql6-psql and libpq-dev: several desks on one
# PostgreSQL server, and the test server ./test.sh starts (scripts/pgserver.sh).
packages=(g++ cmake make qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libsqlite3-dev sqlite3
          libgl-dev fonts-wqy-microhei qt6-translations-l10n poppler-utils
          qt6-charts-dev libqt6opengl6-dev postgresql-15 libqt6sql6-psql libpq-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
fi
