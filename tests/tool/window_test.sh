#!/usr/bin/env bash
# The marking window on a virtual X server (Xvfb), in one of four cases:
#
#   keys            kestrix opens a window of 1024 x 768 with the reference
#                   image in its middle, takes the cursor keys, Shift, Enter,
#                   Alt+S and Esc from it (sent with xdotool); the line of the
#                   window run equals that of a headless run given the same
#                   keys through a pipe; closing the window ends the marking
#                   like Esc.
#   window-killed   the window is killed (its connection to the X server
#                   closed) while the marking waits for a key;
#   window-destroyed
#                   the window is destroyed by another client while the
#                   marking waits for a key;
#   server-stopped  the X server stops while the marking waits for a key.
#                   In these three, the run ends with exit status 255 and its
#                   message in Kestrix.out, the output file keeps what it
#                   held byte for byte, and the next run appends one line.
#
#   window_test.sh CASE KESTRIX REFERENCE_STAR_FILE TEST_DATA_DIR
#
# Every wait is for a condition (the window mapped and focused, a screen dump
# written, a process ended) with a bound.  Exit status 77 (skipped) when
# Xvfb, xdotool or ImageMagick's import is missing (scripts/install-deps
# installs them).
set -euo pipefail

case_name=$1
kestrix=$(realpath "$2")
reference=$(realpath "$3")
data=$(realpath "$4")
for tool in Xvfb xdotool import /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=""
kestrix_pid=""
cleanup() {
  [ -n "$kestrix_pid" ] && kill -KILL "$kestrix_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

dump_count() { find . -maxdepth 1 -name 'screen*.bmp' | wc -l; }

fail() {
  echo "FAILED: $*"
  echo "window ${window:-none}, focus $(xdotool getwindowfocus 2>&1 || true), dumps $(dump_count) of ${probes:-0}" \
       "Alt+S, kestrix $(cat "/proc/${kestrix_pid:-0}/stat" 2>/dev/null | cut -d' ' -f3 || true)"
  for log in Kestrix.out Kestrix.err screen.txt; do [ -f "$log" ] && { echo "--- $log"; cat "$log"; }; done
  exit 1
}

# Polls the command "$@" every 0.1 s until it succeeds; fails after $limit
# seconds.
limit=60
wait_for() {
  local tries=$((limit * 10))
  for _ in $(seq "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# A free display: Xvfb picks it and writes its number when it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >xvfb.log 2>&1 3>display.txt &
xvfb_pid=$!
wait_for test -s display.txt || fail "Xvfb did not start: $(cat xvfb.log)"
export DISPLAY=":$(tr -d '\n' < display.txt)"
unset KESTRIX_HEADLESS WAYLAND_DISPLAY
# In a sanitizer build: SDL's video subsystem leaves its D-Bus connection
# allocated until the process ends, and a lost display ends the program from
# inside Xlib; the leak checker cannot tell those blocks from the project's
# own.  The tests of the imaging layer and of the marking roads check the
# project's memory.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# The reference image: a 384 x 288 grey ramp of the PAL frame.
/usr/bin/python3 - <<'EOF'
from PIL import Image
image = Image.new("L", (384, 288))
image.putdata([(x * 3 + y * 5) % 150 + 80 for y in range(288) for x in range(384)])
image.save("image.bmp")
EOF

dialog='CAM1\npp\r'

# True while process $1 runs (a finished child that was not waited for yet
# is a zombie, state Z).
running() {
  local state
  state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

window_focused() {
  xdotool windowfocus "$window" 2>/dev/null || true
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ]
}

# Like window_focused, but finds the window anew first: SDL may replace the
# window it first mapped by another one (a new identifier) when it sets up
# the drawing of its frame, so the first one found may be gone.
newest_window_focused() {
  local found
  found=$(xdotool search --all --onlyvisible --pid "$kestrix_pid" --name '^Kestrix$' 2>/dev/null | tail -1) ||
    true
  [ -n "$found" ] || return 1
  window=$found
  window_focused
}

# Starts kestrix with the dialog's answers from a file, waits until its own
# window (found by its process id) is mapped and has the keyboard focus;
# sets window to the window's id.  Screen dumps of earlier runs are removed,
# since each run numbers them from 0.
start_kestrix() {
  rm -f screen*.bmp Kestrix.out Kestrix.err
  probes=0
  printf "$dialog" >dialog.txt
  "$kestrix" "$reference" image.bmp out.txt <dialog.txt >screen.txt 2>&1 &
  kestrix_pid=$!
  window=$(timeout 60 xdotool search --sync --all --onlyvisible --pid "$kestrix_pid" --name '^Kestrix$' |
           head -1) || true
  [ -n "$window" ] || fail "no window appeared"
  wait_for newest_window_focused || fail "the window did not take the keyboard focus"
}

# Waits until kestrix has ended; sets status to its exit status.
wait_kestrix() {
  wait_for eval '! running "$kestrix_pid"' || fail "kestrix did not end"
  status=0
  wait "$kestrix_pid" || status=$?
  kestrix_pid=""
}

# Sends the key $1 (an xdotool key name; none when empty) to the marking and
# returns once the marking waits for the next key, which it then reads as it
# comes.  The marking drops keys that come while it redraws, so a key is sent
# only while it waits, and the wait is seen by a screen dump (Alt+S) that it
# writes after the key: the dumps of the Alt+S sent before the key number at
# most $probes, so a count beyond that comes from one sent after it.  An
# Alt+S that came during the redraw was dropped, and another one goes; an
# Alt+S read while the marking waits is dumped at once.
marking_key() {
  local before=$probes
  [ -z "$1" ] || xdotool key "$1"
  for _ in $(seq 60); do
    wait_for window_focused || fail "the window lost the keyboard focus"
    xdotool key alt+s
    probes=$((probes + 1))
    limit=1 wait_for eval '[ "$(dump_count)" -gt "$before" ]' && return 0
  done
  fail "the marking does not wait for keys"
}

# The headless run of the same dialog through a pipe: two markers, the
# cursor's start and the pixel to the right of it (Right is the pair 0 77).
headless_two_markers() {
  printf "${dialog}\r\0M\r\033" | KESTRIX_HEADLESS=1 "$kestrix" "$reference" image.bmp "$1" >/dev/null 2>&1 ||
    fail "the headless run failed"
}

# One field-of-view line of CAM1 (permanent, Red) with $2 points, in file $1.
is_line() {
  grep -Eqx "CAM1,ffff0000,51\.5000,13\.2500,120(,[0-9]+\.[0-9],-?[0-9]+\.[0-9]){$2}" "$1" &&
    [ "$(wc -l < "$1")" = 1 ]
}

keys_case() {
  # Run 1: move left by one pixel and mark, Shift+Up (ten pixels up) and
  # mark, look at the screen, then Esc.
  start_kestrix
  marking_key ""
  for key in Left Return shift+Up Return; do marking_key "$key"; done
  import -window root shot.png
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool key Escape
  wait_kestrix
  [ "$status" = 0 ] || fail "the window run ended with $status: $(cat screen.txt)"
  [ ! -e Kestrix.out ] && [ ! -e Kestrix.err ] || fail "the empty log files were not deleted"
  window_line=$(cat out.txt)

  # The screenshot: the window is 1024 x 768, grey 64 around the image, the
  # frame one pixel outside it, the image in the middle (at 320, 240) where
  # no line is drawn over it, and the cross-hair through the cursor (191, 134).
  /usr/bin/python3 - "$X" "$Y" "$WIDTH" "$HEIGHT" <<'EOF' || fail "the screenshot does not show the marking screen"
import sys
from PIL import Image
x0, y0, width, height = map(int, sys.argv[1:])
assert (width, height) == (1024, 768), (width, height)
shot = Image.open("shot.png").convert("L")
image = Image.open("image.bmp")
def at(x, y):
    return shot.getpixel((x0 + x, y0 + y))
errors = []
for x, y in ((5, 5), (1018, 762), (318, 400), (705, 400)):
    if at(x, y) != 64: errors.append(("grey", x, y, at(x, y)))
for x, y in ((319, 239), (704, 528), (500, 239), (319, 400)):
    if at(x, y) != 255: errors.append(("frame", x, y, at(x, y)))
for y in range(0, 288, 7):
    for x in range(0, 384, 5):
        if x in (190, 191, 192) or y in range(133, 146):
            continue  # cross-hair, markers and the edge between them
        if at(320 + x, 240 + y) != image.getpixel((x, y)):
            errors.append(("image", x, y, at(320 + x, 240 + y), image.getpixel((x, y))))
for x in range(0, 384, 3):
    if at(320 + x, 240 + 134) != 255: errors.append(("cross-hair row", x))
for y in range(0, 288, 3):
    if at(320 + 191, 240 + y) != 255: errors.append(("cross-hair column", y))
if errors:
    print(errors[:10])
    sys.exit(1)
EOF

  # The same keys through a pipe, headless: Left is the pair 0 75, and
  # Shift+Up arrives as the keypad digit 8.
  printf "${dialog}\0K\r8\r\033" | KESTRIX_HEADLESS=1 "$kestrix" "$reference" image.bmp piped.txt >/dev/null 2>&1 ||
    fail "the headless run failed"
  piped_line=$(cat piped.txt)
  [ "$window_line" = "$piped_line" ] || fail "window line '$window_line' differs from piped line '$piped_line'"
  is_line piped.txt 2 || fail "not two points: $piped_line"

  # Run 2: closing the window ends the marking like Esc: the header alone.
  rm -f out.txt
  start_kestrix
  marking_key ""
  /usr/bin/python3 "$data/close_window.py" "$window"
  wait_kestrix
  [ "$status" = 0 ] || fail "closing the window ended the run with $status"
  header=$(echo "$piped_line" | cut -d, -f1-5)
  [ "$(cat out.txt)" = "$header" ] || fail "closing gave '$(cat out.txt)', not the header '$header' alone"
}

# The display goes while the marking waits for a key after two markers:
# $1 is the command that takes it away.
lost_display_case() {
  printf 'an earlier line\n' >out.txt
  cp out.txt before.txt
  start_kestrix
  marking_key ""
  for key in Return Right Return; do marking_key "$key"; done
  "$@"
  wait_kestrix
  [ "$status" = 255 ] || fail "the run ended with $status, not 255: $(cat screen.txt)"
  cmp -s out.txt before.txt || fail "the output file changed: $(cat out.txt)"
  [ "$(cat Kestrix.out)" = "ERROR: The connection to the display was lost!" ] ||
    fail "not the message of a lost display in Kestrix.out"
  [ ! -e Kestrix.err ] || fail "the empty Kestrix.err was not deleted"

  headless_two_markers out.txt
  [ "$(head -1 out.txt)" = "an earlier line" ] || fail "the earlier line changed: $(cat out.txt)"
  tail -n +2 out.txt >appended.txt
  is_line appended.txt 2 || fail "the next run did not append one whole line: $(cat out.txt)"
}

kill_window() { xdotool windowkill "$window"; }

destroy_window() { xdotool windowclose "$window"; }

stop_server() {
  kill "$xvfb_pid"
  wait_for eval '! running "$xvfb_pid"' || fail "Xvfb did not stop"
  xvfb_pid=""
}

case "$case_name" in
  keys) keys_case ;;
  window-killed) lost_display_case kill_window ;;
  window-destroyed) lost_display_case destroy_window ;;
  server-stopped) lost_display_case stop_server ;;
  *) fail "unknown case $case_name" ;;
esac
echo "window test $case_name passed"
