#!/usr/bin/env bash
# The Linux download as a person uses it: tarnwick-lottie unpacked into a
# scratch folder and run there with a clean environment, its text byte for
# byte the build tree's; ldd naming the C library's parts alone.
#   tests/lottie-download.sh ARCHIVE SOURCE
set -u
archive=$(realpath "$1")
source=$2
native="$source/build/native/converter/tarnwick-lottie"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
(cd "$scratch" && tar xzf "$archive") || { echo "FAIL $archive does not unpack"; exit 1; }
cp "$source/tests/lottie/lottie-web/dalek.json" "$source/tests/lottie/chained-masks.json" \
  "$source/tests/lottie/nested.json" "$scratch/"
for file in dalek.json chained-masks.json nested.json; do
  if ! (cd "$scratch" && env -i ./tarnwick-lottie "$file" --names >"$file.setting" 2>/dev/null); then
    echo "FAIL $file: the unpacked program failed"; status=1
  elif ! cmp -s "$scratch/$file.setting" <("$native" "$scratch/$file" --names 2>/dev/null); then
    echo "FAIL $file: the text differs from the build tree's"; status=1
  else
    echo "ok   $file"
  fi
done
libraries=$(ldd "$scratch/tarnwick-lottie" | awk '{ print $1 }' | sort -u)
while read -r library; do
  case "$library" in
    linux-vdso.so.1 | libc.so.6 | libm.so.6 | /lib64/ld-linux-x86-64.so.2) ;;
    *) echo "FAIL tarnwick-lottie needs $library"; status=1 ;;
  esac
done <<<"$libraries"
[ $status -eq 0 ] && echo "ok   ldd: $(echo $libraries)"
exit $status
