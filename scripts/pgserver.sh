#!/usr/bin/env bash
# A throwaway PostgreSQL 15 server for the tests.
#
#   scripts/pgserver.sh start DIR   initdb into DIR/data and start the server;
#                                   prints the lines of DIR/env (export ...)
#   scripts/pgserver.sh stop DIR    stop the server and remove DIR
#
# The server listens on a Unix socket in DIR only (no TCP port). Its
# superuser "postgres" logs in without a password (trust); every other role
# needs its password (scram-sha-256), so that tests can try a wrong one.
# Nothing outside DIR is touched.
# Run as root (as CI does), initdb and the server run as the unprivileged
# user "postgres" that Debian's package creates, since PostgreSQL refuses to
# run as root. DIR/env holds the coordinates the tests read:
# CALDERIS_PG_HOST (the socket folder), CALDERIS_PG_PORT, CALDERIS_PG_USER.
set -euo pipefail

bindir=${PG_BINDIR:-/usr/lib/postgresql/15/bin}
port=5432

usage() { echo "usage: $0 start|stop DIR" >&2; exit 2; }
[ $# -eq 2 ] || usage
cmd=$1
dir=$2

as_server() {
  if [ "$(id -u)" = 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

case "$cmd" in
start)
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  if [ "$(id -u)" = 0 ]; then
    chown postgres: "$dir"
  fi
  chmod 700 "$dir"
  as_server "$bindir/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 \
    > "$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
  as_server sh -c "printf 'local all postgres trust\nlocal all all scram-sha-256\n' > '$dir/data/pg_hba.conf'"
  # A test server: no TCP, no durability the tests do not need, room for
  # the connections of parallel test runs.
  as_server "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses='' -c unix_socket_directories='$dir' -p $port -c fsync=off \
        -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
    start > /dev/null || { cat "$dir/server.log" >&2; exit 1; }
  cat > "$dir/env" <<EOF
export CALDERIS_PG_HOST='$dir'
export CALDERIS_PG_PORT=$port
export CALDERIS_PG_USER=postgres
EOF
  cat "$dir/env"
  ;;
stop)
  [ -d "$dir" ] || exit 0
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_server "$bindir/pg_ctl" -D "$dir/data" -m immediate -w -t 60 stop > /dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  ;;
*)
  usage
  ;;
esac
