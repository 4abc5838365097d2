#!/usr/bin/env bash
# Merge and export benchmark: a synthetic block of JPEG tiles in the Korvane tile layout
# (<dir>/arcgis/satellite/<z>/<x>/<y>.jpg, map 36) merged into one LZW GeoTIFF and one JPEG
# by korvane-cli merge, by GDAL (gdalbuildvrt + gdal_translate) and by vips arrayjoin, and
# packed into MBTiles by korvane-cli export and by a plain Python sqlite3 packer. Every tool
# runs under GNU time for its wall time, CPU seconds and peak memory; every image is
# checked to have the block's size in pixels and every MBTiles file to hold every tile.
#
# Usage: bench/merge/run.sh
# Environment:
#   BENCH_SIDE   tiles per side of the block (default 100: 25600 x 25600 px; 200 for the
#                memory check with a four times larger image)
#   BENCH_TOOLS  what to run, space-separated (default
#                "korvane-tif korvane-jpg gdal-tif gdal-jpg vips-tif vips-jpg korvane-mbtiles python-mbtiles";
#                korvane-png, Korvane's PNG merge at zlib level 1, runs only when named)
#   BENCH_BUILD  build folder with src/cli/korvane-cli and bench/make_tiles (default build)
#   BENCH_CACHE  where the generated tiles are kept between runs (default
#                /tmp/korvane-bench-tiles, shared with download/run.sh)
#   BENCH_WORK   work folder for the outputs (default a new folder under /tmp)
#   BENCH_KEEP   1 keeps the work folder (outputs, logs) for inspection
#   BENCH_CLI    korvane-cli to measure (default: the one in BENCH_BUILD)
#   BENCH_CLI_B  a second korvane-cli (e.g. the previous build's) for the tools ending in "-b":
#                korvane-tif-b korvane-jpg-b korvane-png-b korvane-mbtiles-b
#   BENCH_ROUNDS rounds (default 1); each round runs every tool of BENCH_TOOLS once, in
#                order, so the tools alternate; the summary gives each tool's median and the
#                medians of the per-round ratios
#   BENCH_TIMEOUT seconds after which a tool is stopped and shown as timed out (default 600)
# Needs gdal-bin, libvips-tools, python3 and /usr/bin/time (scripts/setup.sh --bench installs them).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
side=${BENCH_SIDE:-100}
build=${BENCH_BUILD:-$repo/build}
cache=${BENCH_CACHE:-/tmp/korvane-bench-tiles}
timeout_s=${BENCH_TIMEOUT:-600}
tools=${BENCH_TOOLS:-korvane-tif korvane-jpg gdal-tif gdal-jpg vips-tif vips-jpg korvane-mbtiles python-mbtiles}
rounds=${BENCH_ROUNDS:-1}
cli_b=${BENCH_CLI_B:-}

# The block: zoom 15 over Scotland from column 16000, row 10000 (as in download/run.sh).
readonly zoom=15 x0=16000 y0=10000
readonly map=36
# Korvane's default settings for a merge: ImageQuality 90; CompressTypeIndex 1 is LZW, which
# Korvane writes with the horizontal predictor (see src/export/gdal_writer.cpp).
readonly quality=90

die() {
    echo "run.sh: $*" >&2
    exit 1
}

((side >= 1 && side <= 400)) || die "BENCH_SIDE must lie in 1..400"
((rounds >= 1 && rounds <= 20)) || die "BENCH_ROUNDS must lie in 1..20"
if [[ " $tools " == *"-b "* ]]; then
    [[ -x $cli_b ]] || die "the tools ending in -b need BENCH_CLI_B, an executable korvane-cli"
fi
tiles=$((side * side))
pixels=$((side * 256))
for tool in gdalbuildvrt gdal_translate gdalinfo vips python3; do
    command -v "$tool" >/dev/null || die "$tool is missing: run scripts/setup.sh --bench"
done
[[ -x /usr/bin/time ]] || die "/usr/bin/time is missing: run scripts/setup.sh --bench"

cli=${BENCH_CLI:-$build/src/cli/korvane-cli}
make_tiles=$build/bench/make_tiles
if [[ ! -x $cli || ! -x $make_tiles ]]; then
    echo "run.sh: building korvane-cli and make_tiles in $build"
    cmake -S "$repo" -B "$build" -G Ninja >/dev/null
    ninja -C "$build" korvane-cli make_tiles >/dev/null
fi

# --- the tile set, generated once -------------------------------------------------------
# make_tiles writes <z>/<y>/<x> (the ArcGIS URL layout of the download benchmark): its
# 100 x 100 block is generated once and shared with that benchmark. Larger blocks repeat it
# (tile x, y is the source tile x mod 100, y mod 100): the same bytes per tile, four times
# the image for a side of 200. The Korvane layout, GDAL's copy with world files and vips'
# flat list are hard links to those files, made once as well.
readonly source_side=100
source_dir=$cache/$zoom-$x0-$y0-$source_side
if [[ ! -f $source_dir/.complete ]]; then
    echo "run.sh: generating $((source_side * source_side)) tiles in $source_dir (once)"
    rm -rf "$source_dir"
    mkdir -p "$source_dir"
    "$make_tiles" "$source_dir" "$zoom" "$x0" "$y0" "$source_side" "$source_side"
    touch "$source_dir/.complete"
fi

tile_root=$cache/merge-$side/korvane        # task tile folder
tile_dir=$tile_root/arcgis/satellite/$zoom  # <x>/<y>.jpg
gdal_dir=$cache/merge-$side/gdal            # <x>/<y>.jpg + <x>/<y>.wld
vips_dir=$cache/merge-$side/vips            # <index>.jpg in row-major order
if [[ ! -f $cache/merge-$side/.complete ]]; then
    echo "run.sh: linking $tiles tiles into the Korvane layout under $cache/merge-$side (once)"
    rm -rf "$cache/merge-$side"
    # World files in pixel units (1 unit = 1 pixel, y down as negative): whole numbers, so
    # gdalbuildvrt places every tile exactly, without rounding to a 25601-pixel mosaic.
    python3 - "$source_dir/$zoom" "$tile_dir" "$gdal_dir" "$vips_dir" "$side" "$x0" "$y0" "$source_side" <<'PY'
import os, sys
source, korvane, gdal, vips = sys.argv[1:5]
side, x0, y0, source_side = map(int, sys.argv[5:9])
os.makedirs(vips)
for i in range(side):
    for root in (korvane, gdal):
        os.makedirs(f"{root}/{x0 + i}")
    for j in range(side):
        tile = f"{source}/{y0 + j % source_side}/{x0 + i % source_side}"
        os.link(tile, f"{korvane}/{x0 + i}/{y0 + j}.jpg")
        os.link(tile, f"{gdal}/{x0 + i}/{y0 + j}.jpg")
        os.link(tile, f"{vips}/{j * side + i}.jpg")
        with open(f"{gdal}/{x0 + i}/{y0 + j}.wld", "w") as f:
            f.write(f"1\n0\n0\n-1\n{i * 256 + 0.5}\n{-(j * 256) - 0.5}\n")
PY
    touch "$cache/merge-$side/.complete"
fi

expected_bytes=$(find "$tile_dir" -type f -name '*.jpg' -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')

# --- work folder, task profile --------------------------------------------------------------
work=${BENCH_WORK:-$(mktemp -d /tmp/korvane-bench-merge.XXXXXX)}
mkdir -p "$work"
cleanup() {
    if [[ ${BENCH_KEEP:-0} == 1 ]]; then
        echo "run.sh: kept $work"
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT
export KORVANE_HOME=$work/home
mkdir -p "$KORVANE_HOME"

# The area: the block's outer corners pulled a little inwards, so that the vertex tiles are
# the block's own corner tiles.
read -r nw_lat nw_lng < <("$cli" tile-corner --zoom "$zoom" "$x0" "$y0" | tr ',' ' ')
read -r se_lat se_lng < <("$cli" tile-corner --zoom "$zoom" "$((x0 + side))" "$((y0 + side))" | tr ',' ' ')
area=$(awk -v a="$nw_lng" -v b="$nw_lat" -v c="$se_lng" -v d="$se_lat" \
    'BEGIN { e = 1e-5; printf "%.10f,%.10f,%.10f,%.10f", a + e, b - e, c - e, d + e }')
counted=$("$cli" count --map "$map" --area "$area" --zooms "$zoom" | sed -n 's/^total=//p')
[[ $counted == "$tiles" ]] || die "the area $area holds $counted tiles, not $tiles"
task=bench$side
"$cli" task save --name "$task" --map "$map" --area "$area" --zooms "$zoom" --dir "$tile_root" >/dev/null

# --- running and measuring --------------------------------------------------------------
results=$work/results.csv
: >"$results"

# measure NAME COMMAND...: runs the command under GNU time, sets m_wall, m_cpu, m_peak (KiB);
# m_timeout=1 when it was stopped after BENCH_TIMEOUT seconds.
measure() {
    local name=$1
    shift
    local timing=$work/$name.time log=$work/$name.log
    sync
    local start end status=0
    start=$EPOCHREALTIME
    /usr/bin/time -v -o "$timing" timeout "$timeout_s" "$@" >"$log" 2>&1 || status=$?
    end=$EPOCHREALTIME
    m_timeout=0
    if ((status == 124)); then
        m_timeout=1
    elif ((status != 0)); then
        tail -n 20 "$log" >&2
        die "$name exited with status $status"
    fi
    local user sys
    user=$(sed -n 's/^\s*User time (seconds): //p' "$timing")
    sys=$(sed -n 's/^\s*System time (seconds): //p' "$timing")
    m_peak=$(sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$timing")
    m_wall=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')
    m_cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
}

record() { # name output-file
    local bytes=0
    if ((m_timeout)); then
        echo "$round,$1,$m_wall,$m_cpu,$m_peak,timeout" >>"$results"
        printf '  %-24s stopped after %s s (BENCH_TIMEOUT)\n' "$1" "$m_wall"
        return
    fi
    bytes=$(stat -c %s "$2")
    echo "$round,$1,$m_wall,$m_cpu,$m_peak,$bytes" >>"$results"
    printf '  %-24s %8.3f s  %7.2f CPU s  %7.1f MiB  %6.1f MiB out\n' "$1" "$m_wall" "$m_cpu" \
        "$(awk -v k="$m_peak" 'BEGIN { print k / 1024 }')" "$(awk -v b="$bytes" 'BEGIN { print b / 1048576 }')"
}

# check_image FILE: gdalinfo must report the block's size in pixels.
check_image() {
    ((m_timeout == 0)) || return 0
    local size
    size=$(gdalinfo "$1" 2>/dev/null | sed -n 's/^Size is //p')
    [[ $size == "$pixels, $pixels" ]] || die "$1 is $size pixels, not $pixels x $pixels"
}

# check_mbtiles FILE: every tile stored, with the block's total byte count.
check_mbtiles() {
    local got
    got=$(python3 -c 'import sqlite3, sys
c = sqlite3.connect(sys.argv[1])
print(*c.execute("select count(*), sum(length(tile_data)) from tiles").fetchone())' "$1")
    [[ $got == "$tiles $expected_bytes" ]] || die "$1 holds '$got' (tiles bytes), not '$tiles $expected_bytes'"
}

fresh() { # a new empty output folder
    local dir=$work/out-$1
    rm -rf "$dir"
    mkdir -p "$dir"
    echo "$dir"
}

# The Python packer: the MBTiles 1.3 schema, every tile in one transaction, TMS rows.
cat >"$work/pack_mbtiles.py" <<'EOF'
import os, sqlite3, sys
root, out, zoom = sys.argv[1], sys.argv[2], int(sys.argv[3])
db = sqlite3.connect(out)
db.executescript("""
CREATE TABLE metadata (name TEXT, value TEXT);
CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB);
CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row);
""")
with db:
    db.executemany("INSERT INTO metadata VALUES (?, ?)",
                   [("name", "bench"), ("format", "jpg"), ("type", "baselayer"), ("version", "1.0")])
    base = os.path.join(root, str(zoom))
    for column in os.listdir(base):
        folder = os.path.join(base, column)
        for name in os.listdir(folder):
            row = int(name.split(".")[0])
            with open(os.path.join(folder, name), "rb") as f:
                data = f.read()
            db.execute("INSERT INTO tiles VALUES (?, ?, ?, ?)",
                       (zoom, int(column), (1 << zoom) - 1 - row, data))
db.close()
EOF

vrt=$work/gdal.vrt
echo "run.sh: $tiles tiles ($side x $side, $pixels x $pixels px, $expected_bytes bytes), $(nproc) cores"
for round in $(seq 1 "$rounds"); do
((rounds == 1)) || echo "round $round of $rounds"
for tool in $tools; do
    case $tool in
    korvane-tif | korvane-jpg | korvane-png | korvane-tif-b | korvane-jpg-b | korvane-png-b)
        format=${tool#korvane-}
        format=${format%-b}
        run_cli=$cli label="korvane merge $format"
        if [[ $tool == *-b ]]; then
            run_cli=$cli_b label="korvane B merge $format"
        fi
        out=$(fresh "$tool")
        measure "$tool" "$run_cli" merge --task "$task" --format "$format" --out "$out" --set CompressTypeIndex=1 \
            --set ImageQuality=$quality
        image=$out/${task}_L$zoom/$task.$format
        check_image "$image"
        record "$label" "$image"
        ;;
    gdal-tif | gdal-jpg)
        # The VRT is built once from the file list; its time is shown on a row of its own.
        if [[ ! -f $vrt ]]; then
            find "$gdal_dir" -name '*.jpg' | sort >"$work/gdal-files.txt"
            measure gdalbuildvrt gdalbuildvrt -q -input_file_list "$work/gdal-files.txt" "$vrt"
            check_image "$vrt"
            record "gdalbuildvrt" "$vrt"
        fi
        out=$(fresh "$tool")
        if [[ $tool == gdal-tif ]]; then
            image=$out/gdal.tif
            measure "$tool" env GDAL_NUM_THREADS=2 gdal_translate -q -of GTiff -co COMPRESS=LZW -co PREDICTOR=2 \
                -co BIGTIFF=IF_SAFER -co NUM_THREADS=2 "$vrt" "$image"
        else
            image=$out/gdal.jpg
            measure "$tool" env GDAL_NUM_THREADS=2 gdal_translate -q -of JPEG -co QUALITY=$quality "$vrt" "$image"
        fi
        check_image "$image"
        record "gdal_translate ${tool#gdal-}" "$image"
        ;;
    vips-tif | vips-jpg)
        out=$(fresh "$tool")
        # Short relative names keep the image list below the 128 KiB limit of one argument.
        list=$(seq 0 $((tiles - 1)) | sed 's/$/.jpg/' | tr '\n' ' ')
        ((${#list} < 131072)) || die "the vips tile list is too long for one argument (BENCH_SIDE at most 100)"
        if [[ $tool == vips-tif ]]; then
            image=$out/vips.tif
            target="$image[compression=lzw,predictor=horizontal,bigtiff]"
        else
            image=$out/vips.jpg
            target="$image[Q=$quality]"
        fi
        (cd "$vips_dir" && measure "$tool" vips arrayjoin "$list" "$target" --across "$side" &&
            echo "$m_wall $m_cpu $m_peak $m_timeout" >"$work/$tool.m")
        read -r m_wall m_cpu m_peak m_timeout <"$work/$tool.m"
        check_image "$image"
        record "vips arrayjoin ${tool#vips-}" "$image"
        ;;
    korvane-mbtiles | korvane-mbtiles-b)
        run_cli=$cli label="korvane export mbtiles"
        if [[ $tool == *-b ]]; then
            run_cli=$cli_b label="korvane B export mbtiles"
        fi
        out=$(fresh "$tool")
        measure "$tool" "$run_cli" export --task "$task" --format mbtiles --out "$out"
        db=$out/${task}_MBTiles/$task.mbtiles
        check_mbtiles "$db"
        record "$label" "$db"
        ;;
    python-mbtiles)
        out=$(fresh "$tool")
        db=$out/python.mbtiles
        measure "$tool" python3 "$work/pack_mbtiles.py" "$tile_root/arcgis/satellite" "$db" "$zoom"
        check_mbtiles "$db"
        record "python sqlite3 mbtiles" "$db"
        ;;
    *) die "unknown tool $tool" ;;
    esac
done
done

echo
echo "$tiles tiles, $pixels x $pixels px; peak = maximum resident set size"
python3 - "$results" <<'EOF'
import csv, statistics, sys
rows = list(csv.reader(open(sys.argv[1])))
names = list(dict.fromkeys(r[1] for r in rows))
rounds = len(set(r[0] for r in rows))
print(f"medians of {rounds} rounds" if rounds > 1 else "one round")
print(f"| {'tool':<26} | {'wall s':>7} | {'CPU s':>7} | {'peak MiB':>8} | {'output MiB':>10} |")
print(f"|{'-' * 28}|{'-' * 9}|{'-' * 9}|{'-' * 10}|{'-' * 12}|")
done = {}  # name -> {round: (wall, cpu, peak KiB)}
for name in names:
    runs = [r for r in rows if r[1] == name and r[5] != "timeout"]
    if not runs:
        print(f"| {name:<26} | {'>limit':>7} | {'-':>7} | {'-':>8} | {'timed out':>10} |")
        continue
    done[name] = {r[0]: (float(r[2]), float(r[3]), int(r[4])) for r in runs}
    med = lambda i: statistics.median(float(r[i]) for r in runs)
    print(f"| {name:<26} | {med(2):>7.2f} | {med(3):>7.2f} | {med(4) / 1024:>8.1f} | {med(5) / 1048576:>10.1f} |")
# Ratios of the same round's runs, then their median: robust against the machine's drift.
pairs = [("korvane merge tif", "gdal_translate tif"), ("korvane merge tif", "korvane B merge tif"),
         ("korvane merge png", "korvane B merge png"), ("korvane merge jpg", "korvane B merge jpg"),
         ("korvane merge jpg", "vips arrayjoin jpg"), ("korvane export mbtiles", "python sqlite3 mbtiles"),
         ("korvane export mbtiles", "korvane B export mbtiles")]
lines = []
for a, b in pairs:
    if a not in done or b not in done:
        continue
    common = sorted(set(done[a]) & set(done[b]))
    if not common:
        continue
    wall = statistics.median(done[a][r][0] / done[b][r][0] for r in common)
    cpu = statistics.median(done[a][r][1] / done[b][r][1] for r in common)
    peak = statistics.median(done[a][r][2] / done[b][r][2] for r in common)
    lines.append(f"| {a + ' / ' + b:<50} | {len(common):>6} | {wall:>6.2f} | {cpu:>6.2f} | {peak:>6.2f} |")
if lines:
    print()
    print(f"| {'ratio (median of the per-round ratios)':<50} | {'rounds':>6} | {'wall':>6} | {'CPU':>6} | {'peak':>6} |")
    print(f"|{'-' * 52}|{'-' * 8}|{'-' * 8}|{'-' * 8}|{'-' * 8}|")
    print(*lines, sep="\n")
EOF
