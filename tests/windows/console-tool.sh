#!/usr/bin/env bash
# The Windows console tool as cmd.exe and PowerShell hand it its arguments, wildcards unexpanded:
# it expands them itself, in the order of the names, with the folder typed; folders and names that
# do not match are left out, and a pattern that matches nothing is a file that cannot be opened.
# Names are one file only when the system says so. A project's folder converted whole (-r), a run
# that goes on past failed files (-k), names from a list, and "/?" for the help.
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
expected=$(printf '.\\-y.txt: Converted\nA.txt: Converted\nb.txt: Converted\nsub\\d.txt: Converted\nsub\\e.tst: Converted\nConversion done: 5 converted, 0 skipped')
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
[ "$output" = "$(printf 'a.txt: Converted\nb.txt: Converted\nConversion done: 2 converted, 0 skipped')" ] || fail "names left out, the run said: $output"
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
expected=$(printf 'twins\\one.txt: Converted\ntwins\\ONE.TXT: Converted\nConversion done: 2 converted, 0 skipped')
[ "$output" = "$expected" ] || fail "two names differing in case said: $output"

# "/?" asks for the help, as of Windows' own tools; as a pattern it would match a one-letter name.
edl4 > "$work/x"
help=$(cd / && "$wine" "$cli" '/?' | tr -d '\r') || fail "/? ended with $?"
[[ "$help" == "Usage: tarnivo-cli"*"--recursive"* ]] || fail "/? said: $help"

# A project's folder: its version 4 EDLs in name order whatever their names, other files left
# alone unasked; a missing file and a read-only one reported, and the run goes on past them.
mkdir -p project/reel2/scene project/Reel1
for name in project/b.txt project/Reel1/edit project/reel2/scene/cut.edl project/a.TXT project/locked.txt; do
    edl4 > "$name"
done
echo notes > project/reel2/notes.txt
chmod a-w project/locked.txt
status=0
output=$("$wine" "$cli" -r -k -v project 'gone.txt' 2> "$work/errors" | tr -d '\r') || status=$?
errors=$(tr -d '\r' < "$work/errors")
[ "$status" -eq 1 ] || fail "-r -k ended with $status: $output"
[[ "$output" == "$(printf 'project\\Reel1\\edit: Converted\nproject\\a.TXT: Converted\nproject\\b.txt: Converted\nproject\\locked.txt: Cannot create file project\\locked.txt: The file is read-only\nproject\\reel2\\notes.txt: Skipped: not a version 4 EDL\nproject\\reel2\\scene\\cut.edl: Converted\ngone.txt: Cannot open file gone.txt: ')"*"$(printf '\nConversion done: 4 converted, 1 skipped, 2 failed')" ]] ||
    fail "-r -k said: $output"
[[ "$errors" == "tarnivo-cli: Cannot create file project\\locked.txt."$'\n'"The file is read-only"$'\n'"tarnivo-cli: Cannot open file gone.txt."* ]] ||
    fail "-r -k reported: $errors"
cmp -s project/locked.txt <(edl4) || fail "the read-only file was changed"
cmp -s project/reel2/notes.txt <(echo notes) || fail "a file that is not an EDL was changed"
output=$("$wine" "$cli" -r project/reel2 < /dev/null 2>&1 | tr -d '\r') || fail "a converted folder ended with $?: $output"
[ "$output" = "Conversion done: 0 converted, 2 skipped" ] || fail "a converted folder said: $output"

# Names from a list: one a line with CR LF after the byte order mark PowerShell writes, or each
# ended by NUL on standard input.
mkdir listed
for name in 'one.txt' 'two words.txt' '-y.txt'; do edl4 > "listed/$name"; done
printf '\xEF\xBB\xBFlisted\\one.txt\r\n\r\nlisted\\two words.txt\r\n' > list.txt
output=$("$wine" "$cli" -v --files-from=list.txt 2>&1 | tr -d '\r') || fail "--files-from ended with $?: $output"
[ "$output" = "$(printf 'listed\\one.txt: Converted\nlisted\\two words.txt: Converted\nConversion done: 2 converted, 0 skipped')" ] ||
    fail "--files-from said: $output"
output=$(printf 'listed\\-y.txt\0listed\\one.txt\0' | "$wine" "$cli" -vy0 --files-from=- 2> "$work/errors" | tr -d '\r') ||
    fail "-0 --files-from=- ended with $?: $output"
[ "$output" = "$(printf 'listed\\-y.txt: Converted\nlisted\\one.txt: Skipped: already in a later layout\nConversion done: 1 converted, 1 skipped')" ] ||
    fail "-0 --files-from=- said: $output"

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
    [ "$output" = "$(printf '%s: Converted\n%s: Converted\nConversion done: 2 converted, 0 skipped' "$first" "$second")" ] ||
        fail "two clones' files said: $output"
else
    echo "Two volumes with one serial number: not tested, as tmpfs cannot be mounted here"
fi

# A file with a second name is rewritten in place, its new content and a copy of its original
# kept in LOCALAPPDATA meanwhile, which may lie on a disk of its own. That disk full, the run names
# the folder whose disk it is, whichever of the two did not fit, and leaves nothing there.
if mkdir full && mount -t tmpfs -o size=64k tarnivo-full full 2>/dev/null; then
    mounts+=("$work/full")
    mkdir full/Tarnivo
    for case in "60000:the new content" "26000:a copy of the original"; do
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
echo "Console tool's wildcards, names, folders and lists: passed"
