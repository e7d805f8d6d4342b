#!/bin/sh
# Takes the screenshots of the settings pages and the help window under Xvfb into
# docs/screenshots/ (small PNGs). Usage: tools/lqshow/screenshots.sh [BUILD_DIR]
set -eu
cd "$(dirname "$0")/../.."
BUILD=${1:-build}
OUT=docs/screenshots
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
export XDG_DATA_HOME="$TMP/data" XDG_CONFIG_HOME="$TMP/config" XDG_CACHE_HOME="$TMP/cache" XDG_RUNTIME_DIR="$TMP"
export QT_QPA_PLATFORM=xcb LUMQUIL_NONINTERACTIVE=1

# shot NAME ARGS...: shows the window, grabs the screen, keeps the window's part.
shot() {
  name=$1; shift
  xvfb-run -a -s "-screen 0 1280x1024x24" sh -c "
    '$BUILD/bin/lqshow' $* & pid=\$!
    sleep 2
    import -window root '$TMP/$name.png'
    kill \$pid; wait \$pid 2>/dev/null || true"
  convert "$TMP/$name.png" -trim +repage -strip PNG8:"$OUT/$name.png"
  echo "$OUT/$name.png: $(identify -format '%wx%h' "$OUT/$name.png"), $(stat -c %s "$OUT/$name.png") bytes"
}

for page in 0 1 2 3 4 5; do
  shot "settings-page$page" settings $page
done
shot settings-page5-en settings 5 --lang en
shot help-first-steps help 700
shot help-first-steps-en help 700 --lang en
