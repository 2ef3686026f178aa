#!/usr/bin/env bash
# Installs the dependencies, builds and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

# A short fuzzing run of the reply unwrapping (clang, libFuzzer).
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_reply_unwrap
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
build-fuzz/bin/fuzz_reply_unwrap -max_total_time=20 -dict=fuzz/reply_unwrap.dict "$corpus" fuzz/corpus/reply_unwrap 2>&1 | tail -3
# The download's Range and Content-Range reading.
cmake --build --preset fuzz --target fuzz_download_range
build-fuzz/bin/fuzz_download_range -max_total_time=5 -dict=fuzz/download_range.dict 2>&1 | tail -3

ctest --preset default -j "$(nproc)"
