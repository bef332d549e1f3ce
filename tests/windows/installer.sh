#!/usr/bin/env bash
# The Windows installer as a user meets it, under Wine on a virtual screen: an older version is
# installed first, then this one over it, silently and for the user alone; the installed program
# starts and shows its window; the Start menu has its entry; one entry among the installed
# programs, of this version; the console tool runs by its name from a new prompt, its folder once
# at the end of the user's PATH; uninstalling leaves nothing of it behind, and the user's PATH as
# it was. Makes its own Wine prefix and display and removes them.
#
#   installer.sh INSTALLER INSTALLER_FOLDER WIXL
set -euo pipefail

installer=$(realpath "$1")
folder=$2
wixl=$3
title='MOLTREX(R) Tarnivo'

source "$(dirname "$0")/wine-session.sh"
fail() { echo "FAILED: $*" >&2; exit 1; }
wait_for() {
    local what=$1 deadline=$((SECONDS + 20))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || fail "$what"
        sleep 0.2
    done
}

start_screen

unix() { "$wine" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
local_data=$(unix 'C:\users\'"$(whoami)"'\AppData\Local')
programs=$local_data/Programs/Tarnivo
start_menu=$(unix 'C:\users\'"$(whoami)"'\AppData\Roaming')/Microsoft/Windows/Start\ Menu/Programs
# The installed programs' entries named Tarnivo, as "VERSION" lines, for the user and the machine.
entries() {
    local key
    for key in 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' \
               'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'; do
        "$wine" reg query "$key" /s 2>/dev/null | tr -d '\r'
    done | awk '/^HK/ { name = ""; version = "" }
                $1 == "DisplayName" { name = $3 } $1 == "DisplayVersion" { version = $3 }
                name == "Tarnivo" && version != "" { print version; name = "" }'
}

# The user's own PATH, as the registry keeps it.
user_path() {
    "$wine" reg query 'HKCU\Environment' /v PATH 2>/dev/null | tr -d '\r' | sed -n 's/^ *PATH *REG_[A-Z_]* *//p'
}
own_path='C:\Tools'
"$wine" reg add 'HKCU\Environment' /v PATH /t REG_EXPAND_SZ /d "$own_path" /f > /dev/null 2>&1 ||
    fail "cannot set the user's PATH"

echo "== Install an older version, then this one over it"
cp -r "$folder" "$work/older"
(cd "$work/older" && "$wixl" -a x64 -D Version=0.9.0.0 -o "$work/older.msi" tarnivo.wxs 2> /dev/null)
"$wine" msiexec /i "$work/older.msi" /qn > /dev/null 2>&1 || fail "the older version did not install"
[ "$(entries)" = "0.9.0.0" ] || fail "the older version's entry: $(entries)"
"$wine" msiexec /i "$installer" /qn > /dev/null 2>&1 || fail "this version did not install"
[ "$(entries)" = "1.0.0.0" ] || fail "one entry of this version is not all there is: $(entries)"
for file in tarnivo.exe tarnivo-cli.exe README.txt; do
    [ -f "$programs/$file" ] || fail "$file is not installed in $programs"
done
cmp -s "$programs/README.txt" "$folder/README.txt" || fail "the read-me installed is not this version's"

echo "== The console tool by its name, from a new prompt"
installed=$("$wine" winepath -w "$programs" 2>/dev/null | tr -d '\r')
[ "$(user_path)" = "$own_path;$installed\\" ] || fail "the user's PATH is not theirs with the folder once at its end: $(user_path)"
(cd "$work" && "$wine" cmd /c 'tarnivo-cli /?' 2> /dev/null | tr -d '\r' | grep -q '^Usage: tarnivo-cli') ||
    fail "tarnivo-cli does not run by its name from a new prompt"

echo "== The Start menu entry, and the program it starts"
shortcut="$start_menu/Tarnivo.lnk"
[ -f "$shortcut" ] || fail "no Start menu entry in $start_menu"
grep -aq 't.a.r.n.i.v.o...e.x.e\|tarnivo\.exe' "$shortcut" || fail "the Start menu entry does not start tarnivo.exe"
"$wine" start /unix "$shortcut" > /dev/null 2>&1
wait_for "the installed program's window" xdotool search --name "^${title//(/\\(}" > /dev/null
"$wine" "$programs/tarnivo-cli.exe" --version 2> /dev/null | grep -q '^tarnivo-cli (Tarnivo) 1.0.0.0' ||
    fail "the installed console tool does not run"
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w

echo "== Uninstall"
"$wine" msiexec /x "$installer" /qn > /dev/null 2>&1 || fail "it did not uninstall"
[ -z "$(entries)" ] || fail "an entry is left: $(entries)"
[ ! -e "$programs" ] || fail "$programs is left: $(ls -A "$programs")"
[ ! -e "$shortcut" ] || fail "the Start menu entry is left"
if "$wine" reg query 'HKCU\Software\MOLTREX\Tarnivo' > /dev/null 2>&1; then
    fail "its registry key is left"
fi
# Wine's installer service leaves the separator it put before the folder; Windows' takes it off.
case "$(user_path)" in "$own_path" | "$own_path;") ;; *) fail "the user's PATH is not as it was: $(user_path)" ;; esac
echo "Installer: passed"
