#!/usr/bin/env bash
# Download benchmark: a synthetic block of JPEG tiles served by a private nginx on
# 127.0.0.1 that answers proxy-form requests ("GET http://server.arcgisonline.com/..."),
# fetched by curl --parallel, aria2c and korvane-cli download through that proxy, with wrk's
# requests/s against the same nginx as the ceiling. Every client runs under GNU time for
# its CPU seconds and peak memory; each gets a fresh output folder, and each result is
# checked to hold every tile with the right total size.
#
# Usage: bench/download/run.sh
# Environment:
#   BENCH_SIDE     tiles per side of the block (default 100: 10,000 tiles; at most 100)
#   BENCH_REPEAT   rounds of all clients (default 1); the summary gives each client's median
#                  and the medians of korvane's per-round ratios against curl and against
#                  korvane's smallest worker count
#   BENCH_THREADS  korvane-cli worker counts, space-separated (default "16 80")
#   BENCH_PARALLEL concurrent transfers of curl and aria2c and wrk connections (default 80)
#   BENCH_PORT     nginx port (default 18480)
#   BENCH_BUILD    build folder with src/cli/korvane-cli and bench/make_tiles (default build)
#   BENCH_CACHE    where the generated tiles are kept between runs
#                  (default /tmp/korvane-bench-tiles)
#   BENCH_TOOLS    clients to run, space-separated (default "wrk curl aria2c korvane")
#   BENCH_KEEP     1 keeps the work folder (outputs, logs) for inspection
#   BENCH_CLI      korvane-cli to measure (default: the one in BENCH_BUILD)
#   BENCH_CLI_B    a second korvane-cli (say, an older build) measured right after the first
#                  in every round, as "korvane-B N", for before/after comparisons
# Needs nginx, curl, aria2c, wrk and /usr/bin/time (scripts/setup.sh --bench installs them).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
side=${BENCH_SIDE:-100}
repeat=${BENCH_REPEAT:-1}
threads=${BENCH_THREADS:-16 80}
parallel=${BENCH_PARALLEL:-80}
port=${BENCH_PORT:-18480}
build=${BENCH_BUILD:-$repo/build}
cache=${BENCH_CACHE:-/tmp/korvane-bench-tiles}
tools=${BENCH_TOOLS:-wrk curl aria2c korvane}

# The block: zoom 15 over Scotland, 100 x 100 tiles from column 16000, row 10000. Smaller
# runs take its north-west corner.
readonly zoom=15 x0=16000 y0=10000 full=100
# ArcGIS World Imagery (map 36): one host, JPEG tiles, tile/<z>/<row>/<column>.
readonly map=36
readonly host=server.arcgisonline.com
readonly tile_path=/ArcGIS/rest/services/World_Imagery/MapServer/tile

die() {
    echo "run.sh: $*" >&2
    exit 1
}

((side >= 1 && side <= full)) || die "BENCH_SIDE must lie in 1..$full"
tiles=$((side * side))
for tool in nginx curl aria2c wrk; do
    command -v "$tool" >/dev/null || die "$tool is missing: run scripts/setup.sh --bench"
done
[[ -x /usr/bin/time ]] || die "/usr/bin/time is missing: run scripts/setup.sh --bench"

cli=${BENCH_CLI:-$build/src/cli/korvane-cli}
cli_b=${BENCH_CLI_B:-}
make_tiles=$build/bench/make_tiles
if [[ ! -x $cli || ! -x $make_tiles ]]; then
    echo "run.sh: building korvane-cli and make_tiles in $build"
    cmake -S "$repo" -B "$build" -G Ninja >/dev/null
    ninja -C "$build" korvane-cli make_tiles >/dev/null
fi

# --- the tile set, generated once -----------------------------------------------------
tiles_dir=$cache/$zoom-$x0-$y0-$full
if [[ ! -f $tiles_dir/.complete ]]; then
    echo "run.sh: generating $((full * full)) tiles in $tiles_dir (once)"
    rm -rf "$tiles_dir"
    mkdir -p "$tiles_dir"
    "$make_tiles" "$tiles_dir" "$zoom" "$x0" "$y0" "$full" "$full"
    touch "$tiles_dir/.complete"
fi
# nginx workers run as an unprivileged user when started by root: they must reach the tiles.
chmod -R a+rX "$cache"

# Expected total bytes of the block in use.
expected_bytes=0
for ((y = y0; y < y0 + side; y++)); do
    row_bytes=$(find "$tiles_dir/$zoom/$y" -maxdepth 1 -type f -printf '%f %s\n' |
        awk -v lo="$x0" -v hi="$((x0 + side))" '$1 >= lo && $1 < hi { s += $2 } END { print s + 0 }')
    expected_bytes=$((expected_bytes + row_bytes))
done

# --- work folder and nginx --------------------------------------------------------------
work=$(mktemp -d /tmp/korvane-bench.XXXXXX)
nginx_dir=$work/nginx
mkdir -p "$nginx_dir/temp"

stop_nginx() {
    if [[ -f $nginx_dir/nginx.pid ]]; then
        nginx -p "$nginx_dir" -c "$nginx_dir/nginx.conf" -e "$nginx_dir/error.log" -s quit 2>/dev/null || true
        for _ in $(seq 50); do
            [[ -f $nginx_dir/nginx.pid ]] || break
            sleep 0.1
        done
    fi
}
cleanup() {
    stop_nginx
    if [[ ${BENCH_KEEP:-0} == 1 ]]; then
        echo "run.sh: kept $work"
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT

cat >"$nginx_dir/nginx.conf" <<EOF
worker_processes 2;
pid $nginx_dir/nginx.pid;
error_log $nginx_dir/error.log warn;
events {
    worker_connections 4096;
}
http {
    access_log off;
    sendfile on;
    tcp_nopush on;
    tcp_nodelay on;
    keepalive_timeout 60s;
    keepalive_requests 1000000;
    open_file_cache max=20000 inactive=60s;
    open_file_cache_valid 600s;
    client_body_temp_path $nginx_dir/temp/body;
    types { }
    default_type image/jpeg;
    server {
        # Requests in proxy form name the tile host in an absolute URI; nginx serves the
        # URI's path, so this server stands in for the provider's host.
        listen 127.0.0.1:$port;
        server_name $host localhost 127.0.0.1;
        location $tile_path/ {
            alias $tiles_dir/;
        }
        location / {
            return 404;
        }
    }
}
EOF
nginx -p "$nginx_dir" -c "$nginx_dir/nginx.conf" -e "$nginx_dir/error.log" -t 2>"$nginx_dir/test.log" ||
    { cat "$nginx_dir/test.log" >&2; die "nginx rejected its configuration"; }
nginx -p "$nginx_dir" -c "$nginx_dir/nginx.conf" -e "$nginx_dir/error.log"
for _ in $(seq 50); do
    [[ -f $nginx_dir/nginx.pid ]] && break
    sleep 0.1
done
probe=$tile_path/$zoom/$y0/$x0
curl -sf -o /dev/null -x "127.0.0.1:$port" "http://$host$probe" || die "nginx does not serve $probe"

# --- request lists ------------------------------------------------------------------------
curl_list=$work/curl.cfg
aria_list=$work/aria2.txt
: >"$curl_list"
: >"$aria_list"
for ((x = x0; x < x0 + side; x++)); do
    for ((y = y0; y < y0 + side; y++)); do
        url=http://$host$tile_path/$zoom/$y/$x
        printf 'url = "%s"\noutput = "%s"\n' "$url" "$zoom/$x/$y.jpg" >>"$curl_list"
        printf '%s\n  dir=%s\n  out=%s\n' "$url" "$zoom/$x" "$y.jpg" >>"$aria_list"
    done
done

# The korvane area: the block's outer corners, pulled a little inwards so that the edges do
# not touch the neighbouring tiles.
read -r nw_lat nw_lng < <("$cli" tile-corner --zoom "$zoom" "$x0" "$y0" | tr ',' ' ')
read -r se_lat se_lng < <("$cli" tile-corner --zoom "$zoom" "$((x0 + side))" "$((y0 + side))" | tr ',' ' ')
area=$(awk -v a="$nw_lng" -v b="$nw_lat" -v c="$se_lng" -v d="$se_lat" \
    'BEGIN { e = 1e-5; printf "%.10f,%.10f,%.10f,%.10f", a + e, b - e, c - e, d + e }')
export KORVANE_HOME=$work/home
mkdir -p "$KORVANE_HOME"
counted=$("$cli" count --map "$map" --area "$area" --zooms "$zoom" | sed -n 's/^total=//p')
[[ $counted == "$tiles" ]] || die "the area $area holds $counted tiles, not $tiles"

# --- running and measuring ------------------------------------------------------------------
results=$work/results.csv
: >"$results"

# measure NAME OUTDIR|- COMMAND...: runs the command in OUTDIR under GNU time and appends
# "name,tiles,wall,cpu,peak_kib" to the results; tiles is filled in by the caller.
measure() {
    local name=$1 dir=$2
    shift 2
    local timing=$work/$name.time log=$work/$name.log
    sync
    local start end status=0
    start=$EPOCHREALTIME
    if [[ $dir == - ]]; then
        /usr/bin/time -v -o "$timing" "$@" >"$log" 2>&1 || status=$?
    else
        (cd "$dir" && /usr/bin/time -v -o "$timing" "$@") >"$log" 2>&1 || status=$?
    fi
    end=$EPOCHREALTIME
    if ((status != 0)); then
        tail -n 20 "$log" >&2
        die "$name exited with status $status"
    fi
    local user sys peak
    user=$(sed -n 's/^\s*User time (seconds): //p' "$timing")
    sys=$(sed -n 's/^\s*System time (seconds): //p' "$timing")
    peak=$(sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$timing")
    m_start=$start
    m_wall=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')
    m_cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
    m_peak=$peak
}

# check NAME DIR: every tile is there, nothing else, with the block's total size.
check() {
    local name=$1 dir=$2
    local files bytes others
    files=$(find "$dir" -type f -name '*.jpg' | wc -l)
    others=$(find "$dir" -type f ! -name '*.jpg' | wc -l)
    bytes=$(find "$dir" -type f -name '*.jpg' -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
    ((files == tiles)) || die "$name stored $files tiles, not $tiles"
    ((others == 0)) || die "$name left $others other files in $dir"
    ((bytes == expected_bytes)) || die "$name stored $bytes bytes, not $expected_bytes"
    # From the start to the newest tile file: the wall time without the program's exit.
    m_stored=$(find "$dir" -type f -name '*.jpg' -printf '%T@\n' |
        awk -v s="$m_start" 'BEGIN { m = 0 } $1 > m { m = $1 } END { printf "%.3f", m - s }')
}

record() { # name tiles
    echo "$1,$2,$m_wall,$m_stored,$m_cpu,$m_peak" >>"$results"
    printf '  %-14s %6d tiles  %7.3f s (last tile at %s s)  %6.2f CPU s  %7.1f MiB\n' "$1" "$2" "$m_wall" \
        "$m_stored" "$m_cpu" "$(awk -v k="$m_peak" 'BEGIN { print k / 1024 }')"
}

fresh() { # a new empty output folder
    local dir=$work/out-$1
    rm -rf "$dir"
    mkdir -p "$dir"
    echo "$dir"
}

echo "run.sh: $tiles tiles ($side x $side, $expected_bytes bytes), nginx on 127.0.0.1:$port, $(nproc) cores"
for ((round = 1; round <= repeat; round++)); do
    echo "round $round/$repeat"
    for tool in $tools; do
        case $tool in
        wrk)
            measure wrk - wrk -t2 -c"$parallel" -d5s "http://127.0.0.1:$port$probe"
            rate=$(sed -n 's/^Requests\/sec:\s*//p' "$work/wrk.log")
            requests=$(sed -n 's/^\s*\([0-9]*\) requests in .*/\1/p' "$work/wrk.log")
            # wrk runs for a fixed time: its rate is the server's, its tiles are its requests.
            m_wall=$(awk -v r="$requests" -v q="$rate" 'BEGIN { printf "%.3f", r / q }')
            m_stored=-
            record wrk "$requests"
            ;;
        curl)
            out=$(fresh curl)
            measure curl "$out" curl --parallel --parallel-max "$parallel" --parallel-immediate -x "127.0.0.1:$port" \
                --create-dirs --fail --silent --show-error -K "$curl_list"
            check curl "$out"
            record "curl -Z $parallel" "$tiles"
            ;;
        aria2c)
            out=$(fresh aria2c)
            measure aria2c "$out" aria2c -i "$aria_list" -j "$parallel" --all-proxy="http://127.0.0.1:$port" \
                --file-allocation=none --allow-overwrite=true --auto-file-renaming=false \
                --console-log-level=error --summary-interval=0 --download-result=hide --quiet=true
            check aria2c "$out"
            record "aria2c -j $parallel" "$tiles"
            ;;
        korvane)
            for n in $threads; do
                for variant in "" ${cli_b:+-B}; do
                    binary=$cli
                    [[ -z $variant ]] || binary=$cli_b
                    out=$(fresh "korvane$variant$n")
                    measure "korvane$variant$n" - "$binary" download --map "$map" --area "$area" \
                        --zooms "$zoom" --name "bench$n" --out "$out" --threads "$n" --proxy "127.0.0.1:$port"
                    check "korvane$variant $n" "$out/arcgis/satellite/$zoom"
                    record "korvane$variant $n" "$tiles"
                done
            done
            ;;
        *) die "unknown tool $tool" ;;
        esac
    done
done

echo
echo "Medians over $repeat round(s), $tiles tiles; CPU and peak memory of the client alone (nginx not included)"
python3 - "$results" <<'EOF'
import csv, statistics, sys
rows = {}
for name, tiles, wall, stored, cpu, peak in csv.reader(open(sys.argv[1])):
    stored = float(stored) if stored != "-" else None
    rows.setdefault(name, []).append((int(tiles), float(wall), stored, float(cpu), int(peak)))
print(f"| {'tool':<14} | {'tiles':>6} | {'wall s':>6} | {'tiles/s':>7} | {'last tile s':>11} "
      f"| {'CPU s':>6} | {'CPU ms/tile':>11} | {'peak MiB':>8} |")
print(f"|{'-' * 16}|{'-' * 8}|{'-' * 8}|{'-' * 9}|{'-' * 13}|{'-' * 8}|{'-' * 13}|{'-' * 10}|")
for name, runs in rows.items():
    tiles = statistics.median(r[0] for r in runs)
    wall = statistics.median(r[1] for r in runs)
    rate = statistics.median(r[0] / r[1] for r in runs)
    stored = [r[2] for r in runs if r[2] is not None]
    stored_text = f"{statistics.median(stored):.3f}" if stored else "-"
    cpu = statistics.median(r[3] for r in runs)
    per_tile = statistics.median(1000 * r[3] / r[0] for r in runs)
    peak = statistics.median(r[4] for r in runs) / 1024
    print(f"| {name:<14} | {tiles:>6.0f} | {wall:>6.3f} | {rate:>7.0f} | {stored_text:>11} "
          f"| {cpu:>6.2f} | {per_tile:>11.3f} | {peak:>8.1f} |")

# Same-round ratios: each round's pair measured minutes apart at most, so the machine's load
# (shared with other work) cancels out better than in a ratio of the medians above.
def ratios(name, anchor):
    pairs = list(zip(rows[name], rows[anchor]))
    wall = statistics.median(a[1] / b[1] for a, b in pairs)
    cpu = statistics.median((a[3] / a[0]) / (b[3] / b[0]) for a, b in pairs)
    print(f"| {name:<14} | {anchor:<14} | {wall:>10.2f} | {cpu:>14.2f} |")

korvane = [name for name in rows if name.startswith("korvane")]
anchor = next((name for name in rows if name.startswith("curl")), None)
if korvane and (anchor or len(korvane) > 1):
    print()
    print("Medians of the per-round ratios (below 1: faster, less CPU)")
    print(f"| {'korvane':<14} | {'against':<14} | {'wall ratio':>10} | {'CPU/tile ratio':>14} |")
    print(f"|{'-' * 16}|{'-' * 16}|{'-' * 12}|{'-' * 16}|")
    for name in korvane:
        if anchor:
            ratios(name, anchor)
    counts = sorted((name for name in korvane if "-B" not in name), key=lambda n: int(n.split()[-1]))
    for name in counts[1:]:
        ratios(name, counts[0])
EOF
