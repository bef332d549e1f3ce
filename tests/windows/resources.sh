#!/usr/bin/env bash
# What the Windows program carries besides its code, read back from the .exe: the version
# information, the manifest that selects Common Controls 6, per-monitor DPI awareness and long
# paths, the icon in its sizes, and both windows' forms.
#
#   resources.sh PROGRAM WINDRES
set -euo pipefail
resources=$("$2" -i "$1" -O rc)
missing=0
expect() {
    if ! grep -qF -- "$1" <<< "$resources"; then
        echo "Missing from the resources: $1" >&2
        missing=1
    fi
}
expect 'FILEVERSION 1, 0, 0, 0'
expect 'PRODUCTVERSION 1, 0, 0, 0'
expect 'VALUE "FileDescription", "Converts Vegas 4 EDL into Vegas 5 EDL format"'
expect 'VALUE "FileVersion", "1.0.0.0"'
expect 'VALUE "ProductName", "Tarnivo"'
expect 'VALUE "LegalTrademarks", "MOLTREX"'
expect 'VALUE "Comments", "freeware"'
expect 'name=""Microsoft.Windows.Common-Controls"" version=""6.0.0.0""'
expect '>PerMonitorV2, PerMonitor</dpiAwareness>'
expect '>true</longPathAware>'
expect 'CAPTION "MOLTREX(R) Tarnivo"'
expect 'CAPTION "About..."'
expect 'DEFPUSHBUTTON "&Convert"'
# Three icon groups: the program's, with the 32 x 32 image and larger ones, and the marks of a
# converted and of a cancelled file.
[ "$(grep -c 'RT_ICON' <<< "$resources")" -ge 10 ] || { echo "Too few icon sizes" >&2; missing=1; }
[ "$(grep -c 'RT_GROUP_ICON' <<< "$resources")" -eq 3 ] || { echo "Not three icon groups" >&2; missing=1; }
exit $missing
