#!/usr/bin/env bash
# The Windows program as a user meets it: the real tarnivo.exe under Wine on a virtual screen,
# driven with real X input. A drop of three files from an X program (one the same file in other
# letter case, one deeper than 260 characters, which converts), Add through the Open dialog (in
# Documents first, then in the folder last used), Remove, Convert answered Yes and then No, the
# closing box, what each row says of its file, a missing file's error box with its whole path and a
# window that still works after it, the about window's links opened by a stand-in browser with
# the mouse and the keyboard, and exit code 0 on closing. Checks the files' bytes and what the
# windows show, as any program (assistive technology among them) reads them; waits by polling.
# Makes its own Wine prefix, home and display and removes them.
#
#   end-to-end.sh TARNIVO_EXE WINDOW_PROBE_EXE DRAG_SOURCE
set -euo pipefail

tarnivo=$1
window_probe=$2
drag_source=$3
title='MOLTREX(R) Tarnivo'

source "$(dirname "$0")/wine-session.sh"
export HOME=$work/home
# Documents is the home folder under Wine; the Open dialog shows this folder there.
mkdir -p "$HOME/Edits in Documents"

fail() {
    echo "FAILED: $*" >&2
    echo "The windows show:" >&2
    probe >&2 || true
    exit 1
}

# What the visible windows show (all of them, or those with the caption given).
probe() {
    "$wine" "$window_probe" "$@" 2>/dev/null | tr -d '\r'
}

# Polls a check for up to $patience seconds (20 unless set for the call).
wait_for() {
    local what=$1 deadline=$((SECONDS + ${patience:-20}))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || fail "$what"
        sleep 0.2
    done
}

# Greps read the probe's whole answer: one that stopped early would fail the pipe.
shows() {
    probe "$1" | grep -F -- "$2" > /dev/null
}

shows_no_window() {
    [ -z "$(probe "$1")" ]
}

# The list's rows, one text each.
rows() {
    probe "$title" | awk '/^row /{ for (i = 9; i <= NF; ++i) printf "%s%s", $i, (i < NF ? " " : ""); print "" }'
}

rows_are() {
    [ "$(rows)" = "$1" ]
}

# The mark image of each row: 0 converted, 1 skipped, 2 stopped, 3 failed, 4 cancelled, -2 none.
marks_are() {
    [ "$(probe "$title" | awk '/^row /{ printf "%s ", $7 }')" = "$1 " ]
}

# What each row says of its file in words, one line each.
outcomes() {
    probe "$title" | sed -n 's/^outcome [0-9]* //p'
}

# Clicks the middle of the first control or row of the window whose line holds the text.
click_on() {
    local place
    place=$(probe "$1" | grep -F -- "$2" | awk 'NR > 1 { next }
                                               $1 == "row" { print $3 + int($5 / 2), $4 + int($6 / 2); next }
                                               { print $2 + int($4 / 2), $3 + int($5 / 2) }')
    [ -n "$place" ] || fail "no \"$2\" in \"$1\" to click"
    # shellcheck disable=SC2086
    xdotool mousemove $place click "${3:-1}"
}

shows_menu() {
    probe | grep '^menu ' > /dev/null
}

drag_source_shown() {
    xdotool search --name '^Drag source$' > /dev/null
}

# Checks that wait_for repeats, each reading the windows anew.
row_count_is() {
    [ "$(rows | wc -l)" -eq "$1" ]
}

windows_captioned_are() {
    [ "$(probe "$1" | grep -c '^window')" -eq "$2" ]
}

# Files: version 4 EDLs, one of another kind, one in a folder deeper than 260 characters.
header='"ID";"Track";"StartTime";"Length";"PlayRate";"Locked";"Normalized";"StretchMethod";"Looped";"OnRuler";"MediaType";"FileName";"Stream";"StreamStart";"StreamLength";"FadeTimeIn";"FadeTimeOut";"SustainGain";"CurveIn";"GainIn";"CurveOut";"GainOut";"Layer";"Color";"CurveInR";"CurveOutR"'
edl4() {
    printf '%s\r\n1;    0;    0.0000;    2000.0000;    1.000000;    FALSE;    FALSE;    0;    TRUE;    FALSE;    AUDIO;    "C:\\%s.wav";    0;    0.0000;    2000.0000;    0.0000;    0.0000;    1.000000;    4;    0.000000;    4;    0.000000;    0;    -1;    4;    4\r\n' "$header" "$1"
}
edl5() {
    printf '%s;"PlayPitch";"LockPitch"\r\n1;    0;    0.0000;    2000.0000;    1.000000;    FALSE;    FALSE;    0;    TRUE;    FALSE;    AUDIO;    "C:\\%s.wav";    0;    0.0000;    2000.0000;    0.0000;    0.0000;    1.000000;    4;    0.000000;    4;    0.000000;    0;    -1;    4;    4;    0.000000;    FALSE\r\n' "$header" "$1"
}
edits=$work/edits
deep=$edits
while [ ${#deep} -lt 270 ]; do deep="$deep/a folder of edits for the final cut"; done
mkdir -p "$deep"
for name in a b d f missing; do edl4 "$name" > "$edits/$name.txt"; done
mv "$edits/d.txt" "$deep/d.txt"
printf 'Notes for the edit\r\n' > "$edits/c.txt"
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

has_bytes() {
    cmp -s "$1" <(shift; "$@") || fail "$1 does not hold what it should"
}

# A display, a prefix, and a stand-in browser that records what it is asked to open.
start_screen
printf '#!/bin/sh\necho "$1" >> %s\n' "$work/opened" > "$work/browser"
chmod +x "$work/browser"
for kind in Browsers Mailers; do
    "$wine" reg add 'HKCU\Software\Wine\WineBrowser' /v "$kind" /d "$work/browser" /f > /dev/null 2>&1
done

echo "== Start: the command line is not read"
"$wine" "$tarnivo" --ignored "$work/ignored.txt" 2> "$work/tarnivo.log" &
tarnivo_pid=$!
wait_for "the main window" shows "$title" '&Convert'
rows_are '' || fail "the list does not start as one empty row"

echo "== Drop three files, one in other letter case, one deeper than 260 characters"
"$drag_source" "$edits/a.txt" "$edits/A.TXT" "$deep/d.txt" > /dev/null 2>&1 &
wait_for "the drag source" drag_source_shown
target=$(probe "$title" | awk '/SysListView32/{ print $2 + int($4 / 2), $3 + int($5 / 2) }')
xdotool mousemove 50 50 mousedown 1
# shellcheck disable=SC2086
for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $(awk -v s=$step -v t="$target" 'BEGIN { split(t, p, " "); print int(50 + (p[1] - 50) * s / 8), int(50 + (p[2] - 50) * s / 8) }')
    sleep 0.1
done
xdotool mouseup 1
wait_for "two dropped rows" row_count_is 2
first=$(rows | sed -n 1p)
second=$(rows | sed -n 2p)
[ "$first" = "$(windows_path "$edits/a.txt")" ] || fail "the first row is $first"
# Drawn cut to its column, the deep path is read whole.
[ "$second" = "$(windows_path "$deep/d.txt")" ] || fail "the deep row reads $second"

echo "== Add two files through the Open dialog, which opens in Documents"
click_on "$title" '&Add'
dialog='Please select Vegas 4 EDL files for convertion'
wait_for "the Open dialog" shows "$dialog" 'Button'
wait_for "Documents in the Open dialog" shows "$dialog" 'Edits in Documents'
xdotool type --delay 10 "$(windows_path "$edits")"
xdotool key Return
sleep 0.5
xdotool type --delay 10 '"b.txt" "c.txt"'
xdotool key Return
wait_for "four rows" row_count_is 4
[ "$(rows | sed -n '3,4p' | sed 's/.*\\//')" = "$(printf 'b.txt\nc.txt')" ] || fail "the added rows are $(rows)"

echo "== Remove a row"
click_on "$title" 'b.txt'
click_on "$title" '&Remove'
wait_for "three rows" row_count_is 3
probe "$title" | grep '^row 2 .* current .*c\.txt$' > /dev/null || fail "the row after the removed one is not current"

echo "== Convert, answering Yes for the file that is not a version 4 EDL"
click_on "$title" '&Convert'
wait_for "the warning" shows Warning 'is not a valid Vegas 4 EDL file'
shows Warning "File $(windows_path "$edits/c.txt")" || fail "the warning names another file"
shows Warning 'Skip this file and continue?' || fail "the warning does not ask"
xdotool key y
wait_for "the closing box" shows Status 'Conversion done'
shows Status '2 converted, 1 skipped' || fail "the closing box gives no counts"
xdotool key Return
wait_for "the closing box to close" shows_no_window Status
has_bytes "$edits/a.txt" edl5 a
has_bytes "$edits/b.txt" edl4 b
has_bytes "$edits/c.txt" printf 'Notes for the edit\r\n'
has_bytes "$deep/d.txt" edl5 d
wait_for "the rows' marks" marks_are '0 0 1'
[ "$(outcomes)" = "$(printf 'Converted\nConverted\nSkipped: not a version 4 EDL')" ] || fail "the rows say $(outcomes)"

echo "== Convert again, answering No at the first file"
click_on "$title" '&Convert'
wait_for "the warning" shows Warning "File $(windows_path "$edits/a.txt")"
xdotool key n
wait_for "the run to end" shows "$title" 'enabled Button &Add'
shows_no_window Status || fail "a stopped run showed the closing box"
has_bytes "$edits/a.txt" edl5 a
marks_are '2 -2 -2' || fail "the marks after stopping"
not_reached='Not reached: the run ended before this file'
[ "$(outcomes)" = "$(printf 'Stopped here: already in a later layout\n%s\n%s' "$not_reached" "$not_reached")" ] ||
    fail "the rows after stopping say $(outcomes)"

echo "== Remove all, then a file that goes missing before Convert"
click_on "$title" 'a.txt' 3
wait_for "the list's menu" shows_menu
xdotool key a
wait_for "the empty list" rows_are ''
click_on "$title" '&Add'
wait_for "the Open dialog" shows "$dialog" 'Button'
wait_for "the folder last used in the Open dialog" shows "$dialog" 'f.txt'
xdotool type --delay 10 '"missing.txt" "f.txt"'
xdotool key Return
wait_for "two rows" row_count_is 2
rm "$edits/missing.txt"
click_on "$title" '&Convert'
wait_for "the error box" windows_captioned_are "$title" 2
# The whole path, wherever the box breaks its lines.
probe "$title" | sed 's/\\n//g' | grep -F "Cannot open file $(windows_path "$edits/missing.txt")." > /dev/null ||
    fail "the error box's text"
xdotool key Return
wait_for "the error box to close" windows_captioned_are "$title" 1
has_bytes "$edits/f.txt" edl4 f
marks_are '3 -2' || fail "the failed file is not marked"
[ "$(outcomes | sed -n 2p)" = "$not_reached" ] || fail "the file after the failed one says $(outcomes | sed -n 2p)"
click_on "$title" 'missing.txt'
click_on "$title" '&Remove'
wait_for "one row" row_count_is 1
click_on "$title" '&Convert'
wait_for "the closing box" shows Status '1 converted'
xdotool key Return
has_bytes "$edits/f.txt" edl5 f

echo "== About, and a link"
click_on "$title" 'A&bout...'
wait_for "the about window" shows 'About...' 'Copyright (C) 2005 MOLTREX'
shows 'About...' "Brisquel 3.21 can generate result as Vegas EDL file.\\nBut" || fail "the about window's note"
click_on 'About...' 'WWW: www.example.org/tarnivo'
wait_for "the link to open" grep -qx 'http://www.example.org/tarnivo' "$work/opened" 2>/dev/null
shows 'About...' 'OK' || fail "a link click closed the about window"
# From the keyboard: Tab from OK to each link in turn, followed with Enter or Space.
: > "$work/opened"
xdotool key Tab Tab Return
wait_for "the e-mail link to open from the keyboard" grep -qx 'mailto:tarnivo@example.org' "$work/opened"
xdotool key Tab space
wait_for "the ICQ link to open from the keyboard" grep -q '^http://icq.example.com/' "$work/opened"
shows 'About...' 'OK' || fail "a link followed from the keyboard closed the about window"
click_on 'About...' ' OK'
wait_for "the about window to close" shows_no_window 'About...'

echo "== Close"
click_on "$title" 'SysListView32'
xdotool key alt+F4
status=0
wait "$tarnivo_pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with $status"
echo "Window end to end: passed"
