#!/usr/bin/env bash
# Installs the dependencies, builds and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

# Short fuzzing runs (clang, libFuzzer), a few seconds each: the reply unwrapping,
# the reply records, the archive and property-list readers, the stand-in's requests,
# the download's Range replies.
cmake --preset fuzz >/dev/null
fuzzers=(fuzz_reply_unwrap fuzz_reply_models fuzz_keyed_archive fuzz_property_list fuzz_server_request fuzz_download_range)
cmake --build --preset fuzz --target "${fuzzers[@]}"
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
for fuzzer in "${fuzzers[@]}"; do
  name="${fuzzer#fuzz_}"
  mkdir -p "$corpus/$name"
  args=(-max_total_time=5 "$corpus/$name")
  [ -f "fuzz/$name.dict" ] && args=(-dict="fuzz/$name.dict" "${args[@]}")
  [ -d "fuzz/corpus/$name" ] && args+=("fuzz/corpus/$name")
  if ! "build-fuzz/bin/$fuzzer" "${args[@]}" > "$corpus/$name.log" 2>&1; then
    tail -40 "$corpus/$name.log"
    exit 1
  fi
  echo "$fuzzer: $(grep -E 'DONE' "$corpus/$name.log" | tail -1 || true)"
done

ctest --preset default -j "$(nproc)"
