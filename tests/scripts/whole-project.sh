#!/usr/bin/env bash
# A video editor's whole project converted by one command, as the README shows it: 219 files in
# 28 folders (200 version 4 EDLs named .txt, .edl or nothing, 9 already converted, 10 notes that are
# not EDLs), one EDL read-only and one held open by another program. `tarnivo-cli -r -k PROJECT`
# converts the 198 others, names the two failures, asks nothing and exits 1; run again over the
# converted tree, it changes nothing and asks nothing.
#
#   whole-project.sh TARNIVO_CLI                              (Linux)
#   whole-project.sh TARNIVO_CLI_EXE WINE FILE_HOLDER_EXE     (Windows, under Wine)
#
# On Linux a file held open is replaced by a new file beside it, which the holder does not hinder;
# the file held here has a second name outside the project, so that it must be rewritten in place,
# which waits for the holder and then gives up.
set -euo pipefail
cli=$(realpath "$1")
wine=${2:-}
holder=${3:+$(realpath "$3")}
work=$(mktemp -d)
holding=
cleanup() {
    [ -n "$holding" ] && kill "$holding" 2>/dev/null
    chmod -R u+w "$work" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

header='"ID";"Track";"StartTime";"Length";"PlayRate";"Locked";"Normalized";"StretchMethod";"Looped";"OnRuler";"MediaType";"FileName";"Stream";"StreamStart";"StreamLength";"FadeTimeIn";"FadeTimeOut";"SustainGain";"CurveIn";"GainIn";"CurveOut";"GainOut";"Layer";"Color";"CurveInR";"CurveOutR"'
row() { printf '%s;    0;    0.0000;    2000.0000;    1.000000;    FALSE;    FALSE;    0;    TRUE;    FALSE;    AUDIO;    "C:\\media\\%s.wav";    0;    0.0000;    2000.0000;    0.0000;    0.0000;    1.000000;    4;    0.000000;    4;    0.000000;    0;    -1;    4;    4' "$1" "$2"; }
edl4() { printf '%s\r\n%s\r\n%s\r\n' "$header" "$(row 1 "$1")" "$(row 2 "$1")"; }
edl5() {
    printf '%s;"PlayPitch";"LockPitch"\r\n%s;    0.000000;    FALSE\r\n%s;    0.000000;    FALSE\r\n' \
        "$header" "$(row 1 "$1")" "$(row 2 "$1")"
}

# 3 reels of 8 scenes each: 28 folders with the project's own.
project=$work/Harbour
edls=()
for reel in 1 2 3; do
    for scene in 1 2 3 4 5 6 7 8; do
        mkdir -p "$project/reel $reel/scene $scene"
    done
done
for i in $(seq 1 200); do
    reel=$(( (i - 1) % 3 + 1 )) scene=$(( (i - 1) / 3 % 8 + 1 ))
    case $((i % 3)) in 0) name="edit v$i.txt" ;; 1) name="cut-$i.edl" ;; *) name="take$i" ;; esac
    # A few lie at a reel's top, beside its scenes.
    [ $((i % 25)) -eq 0 ] && path="$project/reel $reel/$name" || path="$project/reel $reel/scene $scene/$name"
    edl4 "$i" > "$path"
    edls+=("$path")
done
for i in $(seq 1 9); do edl5 "done$i" > "$project/reel $(( i % 3 + 1 ))/scene $(( i % 8 + 1 ))/converted $i.txt"; done
for i in $(seq 1 10); do printf 'Notes for take %s\r\n' "$i" > "$project/reel $(( i % 3 + 1 ))/notes $i.txt"; done
[ "$(find "$project" -type f | wc -l)" -eq 219 ] || fail "the project has $(find "$project" -type f | wc -l) files"
[ "$(find "$project" -type d | wc -l)" -eq 28 ] || fail "the project has $(find "$project" -type d | wc -l) folders"

read_only=${edls[41]} held=${edls[122]}
chmod a-w "$read_only"

shown() { # a path as the tool names it: as given, under Wine with backslashes
    if [ -n "$wine" ]; then printf '%s' "${1#"$work/"}" | tr / '\\'; else printf '%s' "${1#"$work/"}"; fi
}
if [ -n "$wine" ]; then
    export WINEDEBUG=-all
    # Holds the file, sharing only reading, until its standard input ends.
    mkfifo "$work/release"
    (cd "$work" && exec "$wine" "$holder" "$(shown "$held")" r 0 < "$work/release" > "$work/holder" 2>/dev/null) &
    exec 3> "$work/release"
    holding=$!
    run() { (cd "$work" && "$wine" "$cli" "$@" 2> "$work/errors" | tr -d '\r' > "$work/output"); }
    held_error="tarnivo-cli: File $(shown "$held") is in use by another program."
    read_only_error="tarnivo-cli: Cannot create file $(shown "$read_only")."$'\n'"The file is read-only"
else
    # The superuser may write any file: the project is then another user's, who runs the tool.
    as_user=()
    if [ "$(id -u)" -eq 0 ]; then
        chown -R nobody:nogroup "$work"
        as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    fi
    "${as_user[@]}" mkdir "$work/backup" "$work/state"
    "${as_user[@]}" ln "$held" "$work/backup/held.txt"
    "${as_user[@]}" bash -c 'exec 3>> "$1"; echo holding > "$2"; exec sleep 600' holder "$held" "$work/holder" &
    holding=$!
    run() { (cd "$work" && XDG_STATE_HOME=$work/state "${as_user[@]}" "$cli" "$@" 2> "$work/errors" > "$work/output"); }
    held_error="tarnivo-cli: File $(shown "$held") is in use by another program."
    read_only_error="tarnivo-cli: Cannot create file $(shown "$read_only")."$'\n'"The file is read-only"
fi
for _ in $(seq 100); do [ -s "$work/holder" ] && break; sleep 0.1; done
[ -s "$work/holder" ] || fail "the other program did not open the file"

sums() { (cd "$work" && find Harbour -type f -print0 | sort -z | xargs -0 md5sum); }
before=$(sums)

check_run() {
    local what=$1 expected_output=$2 status=0
    run -r -k Harbour < /dev/null || status=$?
    [ "$status" -eq 1 ] || fail "$what ended with $status: $(cat "$work/output" "$work/errors")"
    [ "$(tail -n 1 "$work/output")" = "$expected_output" ] || fail "$what closed with: $(tail -n 1 "$work/output")"
    errors=$(tr -d '\r' < "$work/errors")
    [[ "$errors" != *"Skip this file"* ]] || fail "$what asked: $errors"
    [[ "$errors" == *"$read_only_error"* && "$errors" == *"$held_error"$'\n'"It was left as it was"* ]] ||
        fail "$what did not name the two failures: $errors"
    [ "$(grep -c '^tarnivo-cli: ' <<< "$errors")" -eq 2 ] || fail "$what told more than two failures: $errors"
}
check_run "the first run" "Conversion done: 198 converted, 19 skipped, 2 failed"
for i in "${!edls[@]}"; do
    path=${edls[$i]}
    if [ "$path" = "$read_only" ] || [ "$path" = "$held" ]; then
        cmp -s "$path" <(edl4 $((i + 1))) || fail "the failed file $(shown "$path") was changed"
    else
        cmp -s "$path" <(edl5 $((i + 1))) || fail "$(shown "$path") is not converted"
    fi
done
after=$(sums)
# Nothing but the 198 changed: the converted files, the notes and the failed files are as they were.
[ "$(diff <(echo "$before") <(echo "$after") | grep -c '^>')" -eq 198 ] || fail "other files than the 198 changed"

check_run "the second run" "Conversion done: 0 converted, 217 skipped, 2 failed"
[ "$(sums)" = "$after" ] || fail "the second run changed a file"
echo "A whole project in one command: passed"
