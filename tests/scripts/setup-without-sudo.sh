#!/usr/bin/env bash
# On a Debian installed with a root password there is no sudo: scripts/setup, run by another
# user for a package that is missing, says to run it as root or to install sudo, and installs
# nothing.
set -euo pipefail
setup=$1
tools=$(mktemp -d)
chmod 755 "$tools"
trap 'rm -rf "$tools"' EXIT
for tool in bash dpkg-query grep id; do
    ln -s "$(command -v "$tool")" "$tools/$tool"
done
# A copy the other user can read: the checkout may lie in a folder that only its owner may enter.
cp "$setup" "$tools/setup"
chmod 755 "$tools/setup"
cd "$tools"
as_user=()
[ "$(id -u)" -ne 0 ] || as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
status=0
errors=$("${as_user[@]}" env PATH="$tools" bash "$tools/setup" run tarnivo-no-such-package 2>&1 > /dev/null) || status=$?
echo "$errors"
[ "$status" -eq 1 ]
grep -q "needs root, and sudo is not installed: run the command again as root, or install sudo first." <<< "$errors"
