#!/usr/bin/env bash
# Installs the build into a temporary prefix, then runs the installed program and renders
# its manual page: no groff warning is allowed.
set -euo pipefail
build=$1
source=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/vorn"
test -f "$prefix/share/man/man1/vorn.1"

version=$("$prefix/bin/vorn" /VER)
expected=$(printf '\nHarlavin Bbs List Converter v1.10\nOstavel Software\nCompiled on October 20, 1996')
[ "$version" = "$expected" ] || { echo "installed vorn /VER printed: $version"; exit 1; }

warnings=$(groff -t -man -Tutf8 -ww -z "$source/doc/vorn.1" 2>&1)
[ -z "$warnings" ] || { echo "groff: $warnings"; exit 1; }
rendered=$(MANWIDTH=80 man -l "$prefix/share/man/man1/vorn.1" 2>/dev/null)
grep -q "EXIT STATUS" <<<"$rendered" || { echo "the manual page did not render"; exit 1; }
echo "installed and rendered"
