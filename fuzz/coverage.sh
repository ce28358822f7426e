#!/usr/bin/env bash
# Line coverage of the sources under src/ by a corpus:
#   fuzz/coverage.sh <name> <corpus folder or file>...
# Builds <name>_replay with clang's source-based coverage in build/coverage,
# runs every input once and prints llvm-cov's report (needs Debian's llvm).
set -euo pipefail
cd "$(dirname "$0")/.."
name=$1
shift
inputs=()
for input in "$@"; do inputs+=("$(realpath "$input")"); done

if [ ! -f build/coverage/build.ninja ]; then
  cmake -S . -B build/coverage -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DKESTRIX_BUILD_BENCHMARKS=OFF \
    "-DCMAKE_CXX_FLAGS=-fprofile-instr-generate -fcoverage-mapping" \
    "-DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate" >/dev/null
fi
cmake --build build/coverage --target "${name}_replay" >/dev/null

program=build/coverage/fuzz/${name}_replay
profiles=$(mktemp -d)
trap 'rm -rf "$profiles"' EXIT
LLVM_PROFILE_FILE="$profiles/%p.profraw" "$program" "${inputs[@]}" 2>/dev/null
llvm-profdata merge -sparse "$profiles"/*.profraw -o "$profiles/merged.profdata"
llvm-cov report "$program" -instr-profile="$profiles/merged.profdata" src/
