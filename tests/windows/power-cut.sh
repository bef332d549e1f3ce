#!/usr/bin/env bash
# A power cut while the original of a file rewritten in place is copied to be kept, as Wine can
# show one: the Wine server is killed along with the program, so that nothing is deleted with its
# handles. The file is untouched, and the next run converts it and leaves nothing of the cut run in
# the kept copies' folder.
#
#   power-cut.sh TARNIVO_STOPPED_RUN_EXE TARNIVO_CLI_EXE WINE
set -euo pipefail
stopped=$(realpath "$1")
cli=$(realpath "$2")
wine=$3
work=$(mktemp -d)
fail() { echo "FAILED: $*" >&2; exit 1; }
windows() { echo "Z:${1//\//\\}"; }

# A prefix of the test's own, so that the server killed is no other test's: links to the files of
# the prefix the tests run in, its registry copied.
base=${WINEPREFIX:-$HOME/.wine}
# The prefix's registry reaches its files only once its server has ended, a few seconds after its
# last program did, and a test that ran just before may have kept it going.
WINEPREFIX=$base "$(dirname "$wine")/wineserver" -w
export WINEPREFIX=$work/prefix WINEDEBUG=-all
mkdir "$WINEPREFIX"
cp -rs "$(realpath "$base")/drive_c" "$WINEPREFIX/"
cp "$base"/*.reg "$base/.update-timestamp" "$WINEPREFIX/"
cp -a "$base/dosdevices" "$WINEPREFIX/"
rm -rf "$WINEPREFIX"/drive_c/users/*/AppData/Local/Tarnivo
trap 'WINEPREFIX=$WINEPREFIX "$(dirname "$wine")/wineserver" -k 2> /dev/null || true; rm -rf "$work"' EXIT

header='"ID";"Track";"StartTime";"Length";"PlayRate";"Locked";"Normalized";"StretchMethod";"Looped";"OnRuler";"MediaType";"FileName";"Stream";"StreamStart";"StreamLength";"FadeTimeIn";"FadeTimeOut";"SustainGain";"CurveIn";"GainIn";"CurveOut";"GainOut";"Layer";"Color";"CurveInR";"CurveOutR"'
# Several parts long, and with a second name, so that it is rewritten in place.
{
    printf '%s\r\n' "$header"
    seq 200000 | sed 's/.*/1;    0;    AUDIO\r/'
} > "$work/big.txt"
ln "$work/big.txt" "$work/big-too.txt"
cp "$work/big.txt" "$work/original.txt"

# The cut: the run, its Wine server and the services the server starts, in a process namespace of
# their own. The server is killed first, so that it deletes nothing for the others, and everything
# else in the namespace goes with it.
mkfifo "$work/said"
export wine stopped work file
file=$(windows "$work/big.txt")
unshare --pid --fork bash -c '
    "$(dirname "$wine")/wineserver" -f -p &
    server=$!
    "$wine" "$stopped" "$file" > "$work/said" 2> "$work/errors" &
    head -n 1 "$work/said" > "$work/seen"
    kill -9 "$server"
    wait "$server" 2> /dev/null || true
'
[ "$(tr -d '\r' < "$work/seen")" = copying ] || fail "the run did not stop while copying: $(cat "$work/errors")"

kept=$(echo "$WINEPREFIX"/drive_c/users/*/AppData/Local/Tarnivo)
left=$(ls "$kept")
[ -n "$left" ] || fail "the cut left nothing behind, as only a power cut would"
cmp -s "$work/big.txt" "$work/original.txt" || fail "the cut changed the file"

status=0
output=$("$wine" "$cli" -v "$file" 2>&1 | tr -d '\r') || status=$?
[ "$status" -eq 0 ] || fail "the next run ended with $status: $output (the cut left: $left)"
[ -z "$(ls "$kept")" ] || fail "the next run left in the kept copies' folder: $(ls "$kept")"
[ "$(head -c 300 "$work/big.txt" | grep -c PlayPitch)" -eq 1 ] || fail "the next run did not convert the file"
echo "A power cut while the original is copied: passed"
