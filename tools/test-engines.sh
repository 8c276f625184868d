# Throwaway database engines for the test suites, sourced by ./tovu: a PostgreSQL cluster in a
# temporary directory, listening only on a Unix socket there, and a redis-server on a free
# loopback port. Never the machine's own services. stop_test_engines undoes both.

PG_BIN=/usr/lib/postgresql/15/bin
TEST_ENGINES_DIR=""
TEST_REDIS_PID=""

# PostgreSQL refuses to run as root; as root the cluster belongs to the postgres account.
as_cluster_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

free_loopback_port() {
  node -e 'const s = require("net").createServer().listen(0, "127.0.0.1", () => {
    console.log(s.address().port); s.close(); })'
}

start_test_engines() {
  TEST_ENGINES_DIR="$(mktemp -d /tmp/tovu-test-engines.XXXXXX)"
  chmod 755 "$TEST_ENGINES_DIR"
  local pg="$TEST_ENGINES_DIR/postgresql"
  mkdir -p "$pg"
  [ "$(id -u)" -ne 0 ] || chown postgres: "$pg"
  chmod 700 "$pg"
  step "creating a throwaway PostgreSQL cluster" "initdb's messages are above." \
    "$LOGS/test-postgresql-initdb.log" \
    as_cluster_owner "$PG_BIN/initdb" -D "$pg/data" -U tovu --auth=trust -E UTF8 --no-locale
  # Durability settings off: a test cluster lives for one run.
  step "starting the throwaway PostgreSQL" "The server's log is $pg/server.log." \
    "$LOGS/test-postgresql-start.log" \
    as_cluster_owner "$PG_BIN/pg_ctl" -D "$pg/data" -l "$pg/server.log" -w -t 120 \
    -o "-c listen_addresses='' -c unix_socket_directories='$pg' -c max_connections=300 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" start
  export TOVU_TEST_POSTGRES_URL="postgresql:///postgres?host=$pg&user=tovu"

  local port
  port="$(free_loopback_port)"
  redis-server --port "$port" --bind 127.0.0.1 --save "" --appendonly no \
    --dir "$TEST_ENGINES_DIR" >"$TEST_ENGINES_DIR/redis.log" 2>&1 &
  TEST_REDIS_PID=$!
  local _
  for _ in $(seq 1 200); do
    redis-cli -p "$port" ping >/dev/null 2>&1 && break
    sleep 0.1
  done
  redis-cli -p "$port" ping >/dev/null 2>&1 ||
    fail "starting the throwaway redis-server: it did not answer on port $port; see $TEST_ENGINES_DIR/redis.log"
  export TOVU_TEST_REDIS_URL="redis://127.0.0.1:$port"
  say "test engines: PostgreSQL on $pg, Redis on 127.0.0.1:$port"
}

stop_test_engines() {
  [ -n "$TEST_ENGINES_DIR" ] || return 0
  if [ -n "$TEST_REDIS_PID" ]; then
    kill "$TEST_REDIS_PID" 2>/dev/null || true
    wait "$TEST_REDIS_PID" 2>/dev/null || true
  fi
  if [ -f "$TEST_ENGINES_DIR/postgresql/data/postmaster.pid" ]; then
    as_cluster_owner "$PG_BIN/pg_ctl" -D "$TEST_ENGINES_DIR/postgresql/data" -m immediate stop \
      >/dev/null 2>&1 || true
  fi
  rm -rf "$TEST_ENGINES_DIR"
  TEST_ENGINES_DIR=""
}
