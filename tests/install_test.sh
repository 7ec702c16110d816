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

# The page opens with the new command line.
synopsis=$(sed -n '/^SYNOPSIS/{n;p;q}' <<<"$rendered" | sed 's/^ *//')
[ "$synopsis" = "vorn [OPTION]... [FILE]..." ] || { echo "SYNOPSIS begins: $synopsis"; exit 1; }
# The numbers the program can end with, at a glance in the page and in README's table: those
# of the errors it raises (the usage screen's ends with 0), 1 of --diff, 2 of a wrong
# command line.
raised=$( (printf '0\n1\n2\n'; sed -n 's/^inline constexpr ErrorNumber k[A-Za-z]* = \([0-9]*\);$/\1/p' \
  "$source/src/platform/numbered_error.h" | grep -vx 52) | sort -n | paste -sd ' ')
page=$(sed -n '/^\.SH EXIT STATUS/,/^\.TE/p' "$source/doc/vorn.1" | grep -oE '^[0-9]+' | sort -n | paste -sd ' ')
readme=$( (echo 0; sed -n '/^## Exit codes/,/^## /p' "$source/README.md" | sed -n 's/^| \([0-9][0-9]*\) |.*/\1/p') |
  sort -n | paste -sd ' ')
[ "$page" = "$raised" ] || { echo "vorn.1 gives the exit statuses $page, the program has $raised"; exit 1; }
[ "$readme" = "$raised" ] || { echo "README.md gives the exit codes $readme, the program has $raised"; exit 1; }
echo "installed and rendered"
