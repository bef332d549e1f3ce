#!/usr/bin/env bash
# What the Windows programs carry besides their code, read back from the .exe files: the version
# information that Explorer shows, with the maker and the copyright line; the window program's
# manifest, which selects Common Controls 6, per-monitor DPI awareness and long paths, its icon in
# its sizes and both windows' forms; the console tool's manifest, which asks for long paths and
# UTF-8 as its code page.
#
#   resources.sh WINDOW_PROGRAM CONSOLE_TOOL WINDRES
set -euo pipefail
missing=0
resources=
expect() {
    if ! grep -qF -- "$1" <<< "$resources"; then
        echo "Missing from the resources of $program: $1" >&2
        missing=1
    fi
}
for program in "$1" "$2"; do
    resources=$("$3" -i "$program" -O rc)
    expect 'FILEVERSION 1, 0, 0, 0'
    expect 'PRODUCTVERSION 1, 0, 0, 0'
    expect 'VALUE "FileVersion", "1.0.0.0"'
    expect 'VALUE "ProductName", "Tarnivo"'
    expect 'VALUE "CompanyName", "MOLTREX"'
    expect 'VALUE "LegalCopyright", "Copyright (C) 2005 MOLTREX"'
    expect 'VALUE "LegalTrademarks", "MOLTREX"'
    expect "VALUE \"OriginalFilename\", \"$(basename "$program")\""
    expect '<supportedOS Id=""{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}""/>'
    expect '>true</longPathAware>'
done

resources=$("$3" -i "$1" -O rc)
program=$1
expect 'VALUE "FileDescription", "Converts Vegas 4 EDL into Vegas 5 EDL format"'
expect 'name=""Microsoft.Windows.Common-Controls"" version=""6.0.0.0""'
expect '>PerMonitorV2, PerMonitor</dpiAwareness>'
expect 'CAPTION "MOLTREX(R) Tarnivo"'
expect 'CAPTION "About..."'
expect 'DEFPUSHBUTTON "&Convert"'
# Three icon groups: the program's, with the 32 x 32 image and larger ones, and the marks of a
# converted and of a cancelled file.
[ "$(grep -c 'RT_ICON' <<< "$resources")" -ge 10 ] || { echo "Too few icon sizes" >&2; missing=1; }
[ "$(grep -c 'RT_GROUP_ICON' <<< "$resources")" -eq 3 ] || { echo "Not three icon groups" >&2; missing=1; }

resources=$("$3" -i "$2" -O rc)
program=$2
expect '>UTF-8</activeCodePage>'
exit $missing
