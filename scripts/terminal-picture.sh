#!/usr/bin/env bash
# Runs examples/terminal-demo (ten parts) under a tmux server of its own (80 columns, 24-bit colour),
# narrows the window to 40 columns half-way, presses Ctrl-C, and draws what the screen showed
# before the resize and at the end as docs/terminal-bar.png; the plain captures go to
# docs/terminal-bar-80.txt and docs/terminal-bar-40.txt.
#   scripts/terminal-picture.sh [BUILD_DIR]     (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/${1:-build}"
demo="$build/examples/terminal-demo/terminal-demo"
picture="$build/tools/terminal-picture/terminal-picture"
work=$(mktemp -d)
socket="kyprogress-picture-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; sleep 0.2; rm -rf "$work" || true' EXIT

tmux -L "$socket" -f /dev/null new-session -d -s demo -x 80 -y 9 \
  "env -i PATH=$(dirname "$demo"):/usr/bin:/bin HOME=$work TERM=tmux-256color COLORTERM=truecolor \
   LANG=C.UTF-8 PS1='$ ' bash --norc --noprofile"
sleep 0.5
tmux -L "$socket" send-keys -t demo "terminal-demo --seconds 9 --parts 10" Enter
sleep 5
tmux -L "$socket" capture-pane -e -p -t demo > "$work/80.txt"
tmux -L "$socket" resize-window -t demo -x 40
sleep 2.5
tmux -L "$socket" send-keys -t demo C-c
sleep 0.5
tmux -L "$socket" capture-pane -e -p -t demo > "$work/40.txt"

QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work" "$picture" "$root/docs/terminal-bar.png" "$work/80.txt" "$work/40.txt"
sed 's/\x1b\[[0-9;]*m//g' "$work/80.txt" > "$root/docs/terminal-bar-80.txt"
sed 's/\x1b\[[0-9;]*m//g' "$work/40.txt" > "$root/docs/terminal-bar-40.txt"
echo "wrote docs/terminal-bar.png"
