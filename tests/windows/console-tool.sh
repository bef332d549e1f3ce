#!/usr/bin/env bash
# The Windows console tool as cmd.exe and PowerShell hand it its arguments, wildcards unexpanded:
# it expands them itself, in the order of the names, with the folder typed; folders and names that
# do not match are left out, and a pattern that matches nothing is a file that cannot be opened.
# Names are one file only when the system says so.
#
#   console-tool.sh TARNIVO_CLI_EXE WINE
set -euo pipefail
cli=$(realpath "$1")
wine=$2
work=$(mktemp -d)
export WINEDEBUG=-all
drives=()
mounts=()
cleanup() {
    rm -f "${drives[@]}"
    for mounted in "${mounts[@]}"; do umount "$mounted"; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

header='"ID";"Track";"StartTime";"Length";"PlayRate";"Locked";"Normalized";"StretchMethod";"Looped";"OnRuler";"MediaType";"FileName";"Stream";"StreamStart";"StreamLength";"FadeTimeIn";"FadeTimeOut";"SustainGain";"CurveIn";"GainIn";"CurveOut";"GainOut";"Layer";"Color";"CurveInR";"CurveOutR"'
edl4() { printf '%s\r\n1;    0;    AUDIO\r\n' "$header"; }
mkdir -p "$work/sub" "$work/folder.txt"
for name in b.txt A.txt -y.txt c.edl noext sub/d.txt sub/e.tst; do edl4 > "$work/$name"; done

cd "$work"
output=$("$wine" "$cli" -v '*.txt' 'sub\*.t?t' 2>&1 | tr -d '\r') || fail "the run ended with $?: $output"
# A name found that looks like an option is still a file.
expected=$(printf '.\\-y.txt: Converted\nA.txt: Converted\nb.txt: Converted\nsub\\d.txt: Converted\nsub\\e.tst: Converted\nConversion done')
[ "$output" = "$expected" ] || fail "the run said: $output"
cmp -s c.edl <(edl4) || fail "a file that matched no pattern was changed"

# Matched against the names as they are: a last dot, which the system would drop, matches none.
status=0
output=$("$wine" "$cli" -y '*.' 2>&1 | tr -d '\r') || status=$?
[ "$status" -eq 1 ] || fail "a pattern with a last dot ended with $status: $output"
cmp -s noext <(edl4) || fail "a pattern with a last dot changed a file without one"

status=0
output=$("$wine" "$cli" 'none*.txt' 2>&1 | tr -d '\r') || status=$?
[ "$status" -eq 1 ] || fail "a pattern that matches nothing ended with $status"
[[ "$output" == "tarnivo-cli: Cannot open file none*.txt."* ]] || fail "a pattern that matches nothing said: $output"
# A name found that would lead elsewhere once joined to its folder, as Linux file systems seen
# through Wine allow (\ and : in a name, a last dot or space, which Windows drops), is left out and
# said to be, and the file it would lead to is untouched; a pattern that finds no other stays as
# given.
mkdir -p found/inner
for name in a.txt b.txt 'b.txt ' 'b.txt.' 'c:d.txt' 'inner\x.txt' inner/x.txt; do edl4 > "found/$name"; done
leftOut() { printf "tarnivo-cli: '%s' matches %s but is left out: joined to its folder, its name would lead elsewhere" "$1" "$2"; }
status=0
output=$(cd found && "$wine" "$cli" -y 'b.txt?' 2> "$work/errors" | tr -d '\r') || status=$?
errors=$(tr -d '\r' < "$work/errors")
[ "$status" -eq 1 ] || fail "a pattern that finds only a name left out ended with $status: $output"
[[ "$errors" == "$(leftOut 'b.txt ' 'b.txt?')"$'\n'"$(leftOut 'b.txt.' 'b.txt?')"$'\n'"tarnivo-cli: Cannot open file b.txt?"* ]] ||
    fail "a pattern that finds only a name left out said: $errors"
cmp -s found/b.txt <(edl4) || fail "the file that a name left out would lead to was changed"
output=$(cd found && "$wine" "$cli" -v '*.txt' 2> "$work/errors" | tr -d '\r') || fail "names left out ended with $?: $output"
errors=$(tr -d '\r' < "$work/errors")
[ "$output" = "$(printf 'a.txt: Converted\nb.txt: Converted\nConversion done')" ] || fail "names left out, the run said: $output"
[ "$errors" = "$(leftOut 'c:d.txt' '*.txt')"$'\n'"$(leftOut 'inner\x.txt' '*.txt')" ] || fail "names left out said: $errors"
cmp -s found/inner/x.txt <(edl4) || fail "the file that a name left out would lead to was changed"

# One file that patterns and its short 8.3 name give again is asked about and converted once; the
# other names are told to be the same file. A pattern is matched against long names alone.
mkdir dups
edl4 > dups/longname-edit.txt
echo 'plain notes' > dups/longname-notes.txt
short=$("$wine" cmd /c 'dir /x dups' 2>/dev/null | tr -d '\r' | awk '$NF == "longname-edit.txt" { print $(NF - 1) }')
[[ "$short" == *"~"* ]] || fail "no short name for longname-edit.txt: $short"
output=$("$wine" "$cli" -v -y 'dups\*.txt' "dups\\$short" 'dups\LONG*' "dups\\${short%.*}*" 2> "$work/errors" |
    tr -d '\r') || true
expected=$(printf '%s\n' 'dups\longname-edit.txt: Converted' 'dups\longname-notes.txt: Skipped: not a version 4 EDL' \
    "dups\\$short: the same file as dups\\longname-edit.txt" 'dups\longname-edit.txt: the same file as dups\longname-edit.txt' \
    'dups\longname-notes.txt: the same file as dups\longname-notes.txt')
[[ "$output" == "$expected"$'\n'"dups\\${short%.*}*: Cannot open file"* ]] || fail "one file given again said: $output"
[ "$(grep -c 'Skip this file' "$work/errors")" = 1 ] || fail "one file given again was asked about: $(cat "$work/errors")"

# Names that differ only in letter case are two files in a folder that heeds it, as Linux folders
# seen through Wine do.
mkdir twins
edl4 > twins/one.txt
edl4 > twins/ONE.TXT
output=$("$wine" "$cli" -v 'twins\one.txt' 'twins\ONE.TXT' 2>&1 | tr -d '\r') || fail "two names differing in case ended with $?: $output"
expected=$(printf 'twins\\one.txt: Converted\ntwins\\ONE.TXT: Converted\nConversion done')
[ "$output" = "$expected" ] || fail "two names differing in case said: $output"

# Disks cloned from one image share a volume serial number, and their files the same numbers: two
# files all the same. Wine takes a drive's serial number from .windows-serial at its root, and two
# new tmpfs mounts number their files alike; mounting them needs root.
if mkdir clone1 clone2 && mount -t tmpfs -o size=1m tarnivo-clone clone1 2>/dev/null; then
    mounts+=("$work/clone1")
    mount -t tmpfs -o size=1m tarnivo-clone clone2 || fail "cannot mount a second tmpfs"
    mounts+=("$work/clone2")
    for clone in clone1 clone2; do
        echo 1234abcd > "$clone/.windows-serial"
        edl4 > "$clone/edit.txt"
    done
    [ "$(stat -c %i clone1/edit.txt)" = "$(stat -c %i clone2/edit.txt)" ] || fail "the clones' files have two numbers"
    letters=()
    for letter in m n o p q r s t u v w x y; do
        [ -e "${WINEPREFIX:-$HOME/.wine}/dosdevices/$letter:" ] || letters+=("$letter")
    done
    for i in 0 1; do
        drives+=("${WINEPREFIX:-$HOME/.wine}/dosdevices/${letters[$i]}:")
        ln -s "$work/clone$((i + 1))" "${drives[$i]}"
    done
    first="${letters[0]^^}:\\edit.txt" second="${letters[1]^^}:\\edit.txt"
    output=$("$wine" "$cli" -v "$first" "$second" 2>&1 | tr -d '\r') || fail "two clones' files ended with $?: $output"
    [ "$output" = "$(printf '%s: Converted\n%s: Converted\nConversion done' "$first" "$second")" ] ||
        fail "two clones' files said: $output"
else
    echo "Two volumes with one serial number: not tested, as tmpfs cannot be mounted here"
fi

# A file with a second name is rewritten in place, its converted content and a copy of its original
# kept in LOCALAPPDATA meanwhile, which may lie on a disk of its own. That disk full, the run names
# the folder whose disk it is, whichever of the two did not fit, and leaves nothing there.
if mkdir full && mount -t tmpfs -o size=64k tarnivo-full full 2>/dev/null; then
    mounts+=("$work/full")
    mkdir full/Tarnivo
    for case in "60000:the converted content" "26000:a copy of the original"; do
        size=${case%%:*} kept=${case#*:}
        rm -f big.txt big-too.txt
        { printf '%s\r\n' "$header"; for ((row = 1; ; row++)); do printf '%d;    0;    AUDIO\r\n' "$row"; done; } |
            head -c "$size" > big.txt || true
        printf '\r\n' >> big.txt
        cp big.txt big.original
        ln big.txt big-too.txt
        status=0
        output=$("$wine" cmd /c "set LOCALAPPDATA=Z:${work//\//\\}\\full&& Z:${cli//\//\\} big.txt" 2>&1 | tr -d '\r') || status=$?
        folder="Z:${work//\//\\}\\full\\Tarnivo"
        [ "$output" = "$(printf 'tarnivo-cli: Cannot write file big.txt.\nCannot keep %s in %s: Disk full.' "$kept" "$folder")" ] ||
            fail "a full disk for $kept said ($status): $output"
        cmp -s big.txt big.original || fail "a full disk for $kept changed the file"
        [ -z "$(ls -A full/Tarnivo)" ] || fail "a full disk for $kept left $(ls -A full/Tarnivo)"
    done
else
    echo "A full disk for the kept copies: not tested, as tmpfs cannot be mounted here"
fi
echo "Console tool's wildcards and names: passed"
