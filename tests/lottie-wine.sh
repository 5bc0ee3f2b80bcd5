#!/usr/bin/env bash
# tarnwick-lottie.exe as a person on Windows runs it (the stripped program
# of the download, under Wine) on real exports: its text byte for byte the
# native program's, a folder of files into another folder.
#   tests/lottie-wine.sh BUILD SOURCE
set -u
build=$1
source=$2
program=$(realpath "$build/converter/stripped/tarnwick-lottie.exe")
native="$source/build/native/converter/tarnwick-lottie"
if [ ! -x "$native" ]; then
  echo "skipped: no native tarnwick-lottie at $native to compare with (tools/dev test builds it first)"
  exit 77
fi
status=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for file in "$source"/tests/lottie/lottie-web/dalek.json "$source"/tests/lottie/chained-masks.json; do
  "$native" "$file" --names >"$scratch/native.setting" 2>/dev/null
  if ! "$source/tools/wine-run" "$program" "$file" --names >"$scratch/wine.setting" 2>/dev/null; then
    echo "FAIL $file: tarnwick-lottie.exe failed"; status=1
  elif ! cmp -s "$scratch/wine.setting" "$scratch/native.setting"; then
    echo "FAIL $file: the text differs from the native program's"; status=1
  else
    echo "ok   $file"
  fi
done
mkdir -p "$scratch/exports" "$scratch/out"
cp "$source"/tests/lottie/chained-masks.json "$source"/tests/lottie/equivalent.json "$scratch/exports/"
if ! (cd "$scratch" && "$source/tools/wine-run" "$program" exports --out-dir out >/dev/null 2>&1); then
  echo "FAIL a folder: tarnwick-lottie.exe failed"; status=1
elif ! cmp -s "$scratch/out/chained-masks.setting" <("$native" "$source/tests/lottie/chained-masks.json" 2>/dev/null); then
  echo "FAIL a folder: chained-masks.setting differs from the native program's"; status=1
else
  echo "ok   a folder into --out-dir"
fi
exit $status
