#!/usr/bin/env bash
# A built test program carries no part of the platform layer:
#
#   platform_free.sh PLATFORM_LIBRARY CONTROL PROGRAM
#
# PROGRAM maps neither SDL2 nor Xlib (ldd: every shared library that the
# loader maps for it, those its libraries need included) and defines none
# of the functions and variables that the static library PLATFORM_LIBRARY
# defines (nm, strong symbols only: an inline function or a template
# instance of a shared header may lie in both).  CONTROL, a program that
# links the platform layer, must show both signs, or the check could not see
# them (another linker, a stripped program): exit 2 then.  Exit 1 names
# what PROGRAM carries.
set -euo pipefail

if [ $# -ne 3 ]; then
  sed -n '4p' "$0" >&2
  exit 2
fi
platform=$1
control=$2
program=$3

# The SDL2 and Xlib libraries that the loader maps for $1, one a line.
display_libraries() {
  local mapped
  mapped=$(ldd "$1")
  awk '$1 ~ /^lib(SDL2|X11)[-.]/ {print $1}' <<<"$mapped"
}

# The strong symbols that $1 defines, sorted.
strong_symbols() {
  local table
  table=$(nm --defined-only --extern-only "$1")
  awk 'NF == 3 && $2 ~ /^[TDBR]$/ {print $3}' <<<"$table" | LC_ALL=C sort -u
}

# The strong symbols of the platform library that $1 defines too.
platform_symbols() {
  local own theirs
  own=$(strong_symbols "$platform")
  theirs=$(strong_symbols "$1")
  LC_ALL=C comm -12 <(printf '%s\n' "$own") <(printf '%s\n' "$theirs") | sed '/^$/d'
}

count() { sed '/^$/d' <<<"$1" | wc -l; }

control_libraries=$(display_libraries "$control")
control_symbols=$(platform_symbols "$control")
echo "$(basename "$control") (links the platform layer): $(count "$control_libraries") SDL2/Xlib libraries," \
  "$(count "$control_symbols") platform symbols"
if [ -z "$control_libraries" ] || [ -z "$control_symbols" ]; then
  echo "the check does not see the platform layer in $control" >&2
  exit 2
fi

libraries=$(display_libraries "$program")
symbols=$(platform_symbols "$program")
echo "$(basename "$program"): $(count "$libraries") SDL2/Xlib libraries, $(count "$symbols") platform symbols"
if [ -n "$libraries" ] || [ -n "$symbols" ]; then
  [ -z "$libraries" ] || printf 'maps %s\n' $libraries >&2
  [ -z "$symbols" ] || printf 'defines %s\n' $(head -5 <<<"$symbols") >&2
  exit 1
fi
