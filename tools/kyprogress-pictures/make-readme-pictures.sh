#!/bin/sh
# Makes the README's pictures of the sample window (docs/screenshots/), pressing the buttons
# from left to right as a person trying the sample would.
#   make-readme-pictures.sh [PICTURES] [OUT_DIR]
# PICTURES defaults to build/tools/kyprogress-pictures/kyprogress-pictures, OUT_DIR to
# docs/screenshots.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
pictures=${1:-$root/build/tools/kyprogress-pictures/kyprogress-pictures}
out=${2:-$root/docs/screenshots}
mkdir -p "$out"
"$pictures" --click btnInit "$out/sample-btnInit.png"
"$pictures" --click btnInit --click btnOne "$out/sample-btnOne.png"
"$pictures" --click btnInit --click btnOne --click btnTwo "$out/sample-btnTwo.png"
"$pictures" --click btnInit --click btnOne --click btnTwo --click btnThree "$out/sample-btnThree.png"
"$pictures" --width 900 --click btnOne "$out/sample-wide.png"
