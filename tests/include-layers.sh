#!/usr/bin/env bash
# Every folder includes only downward: a folder may include the folders
# listed after it, never one above it. Prints each include that breaks this.
# "folder/*.h" forbids the headers directly in a folder, not its subfolders'.
set -u -f
cd "$1"
# folder: the project folders it must not include
rules=(
  "geometry: fusion host platform export plugin sim lottie settings lottieview converter files web"
  "fusion: host platform export plugin sim lottie settings lottieview converter files web"
  "host: plugin export sim platform lottie fusion"
  "platform: plugin export host sim lottie fusion"
  "export: plugin sim lottie"
  "plugin: sim lottie"
  "files: plugin export host lottie sim web"
  "lottie: plugin sim web files host platform export converter"
  "lottie/model: lottie/scene lottie/fusion lottie/*.h"
  "lottie/scene: lottie/fusion lottie/*.h"
  "lottie/fusion: lottie/*.h"
  "web: plugin sim host platform export files"
  "sim/scene: sim/host sim/session sim/validate sim/program plugin export lottie"
  "settings: sim lottieview converter plugin export host platform lottie files web"
  "lottieview: sim converter plugin web files host platform export"
  "sim/host: settings sim/session sim/validate sim/program plugin export lottie"
  "sim/session: sim/validate sim/program plugin export lottie web"
  "sim/validate: sim/program plugin export lottie web"
  "sim/validate/checks: sim/validate/*.h"
  "sim/program: export web"
  "converter: sim plugin web"
)
status=0
for rule in "${rules[@]}"; do
  folder=${rule%%:*}
  for forbidden in ${rule#*:}; do
    pattern="#include \"$forbidden/"
    [[ $forbidden == */\*.h ]] && pattern="#include \"${forbidden%\*.h}[^/\"]+\.h\""
    if grep -rnE "$pattern" "$folder" --include=*.h --include=*.cpp; then
      echo "^ $folder must not include $forbidden/" >&2
      status=1
    fi
  done
done
exit $status
