# shellcheck shell=bash disable=SC2154  # test_name comes from the sourcing script
# Shared by the script tests that run the built program as a person would:
# sourced, never run. The sourcing script sets `test_name` first.

fail() {
  echo "$test_name: FAIL: $*" >&2
  exit 1
}

note() { echo "$test_name: $*"; }

# A command prefix that starts the program as a user's shell does: SIGINT,
# SIGTERM and SIGHUP at their default actions, even where this script inherited
# them ignored (under nohup, or as a background job, which ignores SIGINT).
#   "${DEFAULT_SIGNALS[@]}" "$program" ...
readonly DEFAULT_SIGNALS=(env --default-signal=INT,TERM,HUP)

# Fails naming every tool of `$@` that is not on the PATH.
require_tools() {
  local missing=() tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
  done
  [ ${#missing[@]} -eq 0 ] || fail "missing tools: ${missing[*]} (run scripts/install-deps.sh)"
}

# ImageMagick proper, not a stand-in that may sit earlier on the PATH.
find_imagemagick_convert() {
  local candidate
  for candidate in /usr/bin/convert-im6.q16 /usr/bin/convert; do
    [ -x "$candidate" ] && echo "$candidate" && return 0
  done
  return 1
}

# copy_font <font file> <folder> <count>: the folder gets `count` copies of the
# font named font001.ttf, font002.ttf, ...: a long run whose every font gives
# the same results. The first is a copy, the others hard links to it, so that
# a thousand copies cost the disk one.
copy_font() {
  local font=$1 folder=$2 count=$3 i first=""
  [ -r "$font" ] || fail "font missing: $font (package list in scripts/install-deps.sh)"
  mkdir -p "$folder"
  for i in $(seq -w 1 "$count"); do
    if [ -z "$first" ]; then
      first="$folder/font$i.ttf"
      cp "$font" "$first" || fail "cannot copy $font"
    else
      ln "$first" "$folder/font$i.ttf" || cp "$font" "$folder/font$i.ttf" ||
        fail "cannot copy $font"
    fi
  done
}

# Starts Xvfb and sets `display` and `xvfb_pid`; the log goes to `$1`. The
# server takes a free display number itself and names it once it is ready, so
# tests running side by side never share one.
start_xvfb() {
  local log=$1
  : >"$log.display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$log.display" >"$log" 2>&1 &
  xvfb_pid=$!
  if ! wait_until 10 grep -q '^[0-9]' "$log.display"; then
    kill "$xvfb_pid" 2>/dev/null
    xvfb_pid=""
    return 1
  fi
  display=":$(head -n 1 "$log.display")"
}

# Stops the Xvfb of start_xvfb, whether it is still running or not, and takes
# away the lock and socket that a killed one leaves behind.
stop_xvfb() {
  [ -n "$xvfb_pid" ] || return 0
  kill "$xvfb_pid" 2>/dev/null
  { wait "$xvfb_pid"; } 2>/dev/null
  local n=${display#:}
  if [ "$(tr -d ' ' 2>/dev/null <"/tmp/.X$n-lock")" = "$xvfb_pid" ]; then
    rm -f "/tmp/.X$n-lock" "/tmp/.X11-unix/X$n"
  fi
  xvfb_pid=""
}

# wait_until <seconds> <command...>: true once the command succeeds.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}

# ended_within <seconds> <pid>: true when the process is gone in time.
ended_within() {
  local ticks=$(($1 * 20))
  while [ $ticks -gt 0 ]; do
    kill -0 "$2" 2>/dev/null || return 0
    sleep 0.05
    ticks=$((ticks - 1))
  done
  ! kill -0 "$2" 2>/dev/null
}

# report_lines <stdout file>: how many report lines a run printed.
report_lines() { grep -c ' Best [0-9]*,[0-9]*: [0-9]*' "$1"; }

# check_results <output folder> <report lines expected>: every result file is
# whole (each atlas a complete PNG, each width table one line ending in CR LF
# with a width for every code), none is left half-made under a temporary name,
# and each reported font has exactly its atlas and its width table.
check_results() {
  python3 - "$1" "$2" <<'PYTHON' || fail "result files in $1 are not sound"
import os, struct, sys, zlib

folder, expected = sys.argv[1], int(sys.argv[2])
problems = []

def check_png(path):
    data = open(path, "rb").read()
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        return "no PNG signature"
    pos, idat, header, ended = 8, b"", None, False
    while pos < len(data):
        if pos + 8 > len(data):
            return "cut inside a chunk header"
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = data[pos + 8 + length:pos + 12 + length]
        if len(body) != length or len(crc) != 4:
            return "cut inside chunk " + kind.decode("latin-1")
        if struct.unpack(">I", crc)[0] != zlib.crc32(kind + body):
            return "bad CRC in chunk " + kind.decode("latin-1")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            ended = True
        pos += 12 + length
    if header is None or not ended:
        return "no IHDR or no IEND"
    width, height, depth, colour, _, _, interlace = header
    if (width, height) != (192, 192) or interlace != 0:
        return "atlas is %dx%d (interlace %d)" % (width, height, interlace)
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    row = (width * channels * depth + 7) // 8
    try:
        pixels = zlib.decompress(idat)
    except zlib.error as error:
        return "image data does not inflate: %s" % error
    if len(pixels) != height * (1 + row):
        return "image data holds %d bytes, not %d" % (len(pixels), height * (1 + row))
    return None

def check_txt(path):
    data = open(path, "rb").read()
    if not data.endswith(b"\r\n") or data.count(b"\n") != 1 or data.count(b"\r") != 1:
        return "not one line ending in CR LF: %r" % data[-20:]
    widths = data[:-2].replace(b" ", b"").split(b",")
    if len(widths) != 145 or not all(w.isdigit() for w in widths):
        return "not 145 widths"
    return None

names = sorted(os.listdir(folder))
stems = {"png": set(), "txt": set()}
for name in names:
    path = os.path.join(folder, name)
    stem, _, extension = name.rpartition(".")
    if name.startswith(".cellfont-partial-"):
        problems.append(name + ": left behind under a temporary name")
    elif extension == "png":
        stems["png"].add(stem)
        why = check_png(path)
        if why: problems.append(name + ": " + why)
    elif extension == "txt":
        stems["txt"].add(stem)
        why = check_txt(path)
        if why: problems.append(name + ": " + why)
    else:
        problems.append(name + ": not a result file")
if stems["png"] != stems["txt"]:
    problems.append("atlases and width tables do not pair: %s" %
                    sorted(stems["png"] ^ stems["txt"]))
if len(stems["png"]) != expected:
    problems.append("%d fonts have results, %d were reported" % (len(stems["png"]), expected))
for problem in problems:
    print("  " + problem, file=sys.stderr)
sys.exit(1 if problems else 0)
PYTHON
}
