# Sourced by the scripts that drive the Windows programs under Wine: a folder of their own, $work,
# with a Wine prefix in it, and start_screen for a virtual screen with the prefix made on it. On
# exit, Wine's server for that prefix and the screen end and $work goes.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
work=$(mktemp -d)
xvfb=
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

start_screen() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" 2>/dev/null &
    xvfb=$!
    until [ -s "$work/display" ]; do
        kill -0 "$xvfb" 2>/dev/null || { echo "The virtual screen did not start" >&2; exit 1; }
        sleep 0.1
    done
    DISPLAY=:$(cat "$work/display")
    export DISPLAY
    "$wine" wineboot --init > /dev/null 2>&1
    "$wineserver" -w
}
