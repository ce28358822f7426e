#!/usr/bin/env bash
# The marking window on a virtual X server (Xvfb): kestrix opens a window of
# 1024 x 768 with the reference image in its middle, takes the cursor keys,
# Shift, Enter, Alt+S and Esc from it (sent with xdotool), and closing the
# window ends the marking like Esc.  The line of the window run must equal
# that of a headless run given the same keys through a pipe.
#
#   window_test.sh KESTRIX REFERENCE_STAR_FILE TEST_DATA_DIR
#
# Exit status 77 (skipped) when Xvfb, xdotool or ImageMagick's import is
# missing (scripts/install-deps installs them).
set -euo pipefail

kestrix=$(realpath "$1")
reference=$(realpath "$2")
data=$(realpath "$3")
for tool in Xvfb xdotool import /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=""
kestrix_pid=""
cleanup() {
  [ -n "$kestrix_pid" ] && kill "$kestrix_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

fail() {
  echo "FAILED: $*"
  for log in Kestrix.out Kestrix.err; do [ -f "$log" ] && { echo "--- $log"; cat "$log"; }; done
  exit 1
}

# A free display: Xvfb picks it and writes its number when it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >xvfb.log 2>&1 3>display.txt &
xvfb_pid=$!
for _ in $(seq 100); do [ -s display.txt ] && break; sleep 0.1; done
[ -s display.txt ] || fail "Xvfb did not start: $(cat xvfb.log)"
export DISPLAY=":$(tr -d '\n' < display.txt)"
unset KESTRIX_HEADLESS WAYLAND_DISPLAY
# In a sanitizer build: SDL's video subsystem leaves its D-Bus connection
# allocated until the process ends, and the leak checker cannot tell those
# blocks from the project's own; the tests of the imaging layer and of the
# marking roads check the project's memory.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

# The reference image: a 384 x 288 grey ramp of the PAL frame.
/usr/bin/python3 - <<'EOF'
from PIL import Image
image = Image.new("L", (384, 288))
image.putdata([(x * 3 + y * 5) % 150 + 80 for y in range(288) for x in range(384)])
image.save("image.bmp")
EOF

dialog='CAM1\npp\r'

# Starts kestrix with the dialog's answers on a pipe and waits for its
# window; sets window to its id.
start_kestrix() {
  rm -f out.txt
  (
    set +e
    printf "$dialog" | "$kestrix" "$reference" image.bmp out.txt >screen.txt 2>&1
    echo $? >status.txt
  ) &
  kestrix_pid=$!
  window=$(timeout 30 xdotool search --sync --name '^Kestrix$' | head -1) || fail "no window appeared"
  xdotool windowfocus --sync "$window"
}

wait_kestrix() {
  for _ in $(seq 300); do [ -s status.txt ] && break; sleep 0.1; done
  [ -s status.txt ] || fail "kestrix did not end"
  status=$(cat status.txt)
  rm -f status.txt
  kestrix_pid=""
}

# The marking drops keys that come while it redraws the screen, so each key
# is sent while it waits: it writes a screen dump (Alt+S) while it waits for
# a key and reads on, so once a new dump file is there, the next key is read
# as it comes.  An Alt+S that came during a redraw is dropped and sent again.
dumps=0
wait_for_key_wait() {
  for _ in $(seq 20); do
    xdotool key alt+s
    for _ in $(seq 30); do
      [ "$(ls screen*.bmp 2>/dev/null | wc -l)" -gt "$dumps" ] && break 2
      sleep 0.1
    done
  done
  sleep 0.3  # a late dump of an Alt+S that was sent twice lands before the count
  [ "$(ls screen*.bmp 2>/dev/null | wc -l)" -gt "$dumps" ] || fail "no screen dump"
  dumps=$(ls screen*.bmp 2>/dev/null | wc -l)
}

# Run 1: move left by one pixel and mark, Shift+Up (ten pixels up) and
# mark, look at the screen, then Esc.
start_kestrix
for key in Left Return shift+Up Return; do
  wait_for_key_wait
  xdotool key "$key"
done
wait_for_key_wait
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
[ "$(echo "$window_line" | tr ',' '\n' | wc -l)" = 9 ] || fail "not two points: $window_line"

# Run 2: closing the window ends the marking like Esc: the header alone.
start_kestrix
/usr/bin/python3 "$data/close_window.py" "$window"
wait_kestrix
[ "$status" = 0 ] || fail "closing the window ended the run with $status"
header=$(echo "$piped_line" | cut -d, -f1-5)
[ "$(cat out.txt)" = "$header" ] || fail "closing gave '$(cat out.txt)', not the header '$header' alone"

echo "window test passed"
