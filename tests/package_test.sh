#!/usr/bin/env bash
# Makes the Debian package and the tarball from the build tree it is given, as
# `cmake --workflow --preset package` does, unpacks both and runs what they hold: the
# program, its manual page, the completion. lintian must find no error and no warning.
# Every check runs, and every one that fails is named.
set -euo pipefail
build=$1
source=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

if ! cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  exit 1
fi
deb="$work/vorn_${version}_$(dpkg --print-architecture).deb"
tarball="$work/vorn-$version-Linux.tar.gz"
for package in "$deb" "$tarball"; do
  [ -f "$package" ] || { echo "cpack made no $package:"; ls "$work"; exit 1; }
done

# What each holds, and nothing else.
files="bin/vorn
share/bash-completion/completions/vorn
share/doc/vorn/changelog.gz
share/doc/vorn/copyright
share/man/man1/vorn.1.gz"
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
[ "$listed" = "$(sed 's|^|./usr/|' <<<"$files")" ] || fail "the .deb holds:
$listed"
listed=$(tar -tzf "$tarball" | grep -v '/$' | sort)
[ "$listed" = "$(sed "s|^|vorn-$version-Linux/|" <<<"$files")" ] || fail "the tarball holds:
$listed"
# The checks below read those files.
[ "$failures" -eq 0 ] || exit 1

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vorn ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
# Found by dpkg-shlibdeps in the binary, so with the version of libc it needs.
grep -Eq '(^|, )libc6 \(>= [0-9][0-9.]*\)' <<<"$(field Depends)" || fail "Depends: $(field Depends)"
grep -q 'JSON Lines' <<<"$(field Description)" || fail "Description: $(field Description)"
# The project's own maintainer, who signs the changelog too, and its home.
signer=$(dpkg-parsechangelog -l "$source/packaging/changelog" -S Maintainer)
[ "$(field Maintainer)" = "$signer" ] || fail "Maintainer: $(field Maintainer), the changelog's: $signer"
grep -q '^vorn maintainers <' <<<"$(field Maintainer)" || fail "Maintainer: $(field Maintainer)"
grep -Eq '^https://[^/]+/' <<<"$(field Homepage)" || fail "Homepage: $(field Homepage)"

root="$work/root"
dpkg-deb -x "$deb" "$root"
tar -xzf "$tarball" -C "$work"
unpacked="$work/vorn-$version-Linux"
vorn="$root/usr/bin/vorn"

# The .deb's program is linked to Debian's libc (Depends, above); the tarball's is linked
# statically, so that it runs on any x86-64 Linux: no loader, no library to find.
for program in "$vorn" "$unpacked/bin/vorn"; do
  file "$program" | grep -q ', stripped' || fail "${program#"$work"/} is not stripped: $(file "$program")"
done
headers=$(readelf --program-headers --dynamic "$unpacked/bin/vorn")
if grep -Eq 'INTERP|NEEDED' <<<"$headers"; then
  fail "the tarball's program asks for a loader or a library: $(grep -E 'INTERP|NEEDED' <<<"$headers")"
fi
readelf --dynamic "$vorn" | grep -q 'NEEDED.*libc\.so' || fail "the .deb's program is not linked to libc"
expected=$(printf '\nHarlavin Bbs List Converter v1.10\nOstavel Software\nCompiled on October 20, 1996')
for program in "$vorn" "$unpacked/bin/vorn"; do
  shown=$("$program" /VER) || fail "${program#"$work"/} /VER exited with $?"
  [ "$shown" = "$expected" ] || fail "${program#"$work"/} /VER printed: $shown"
done
if shown=$("$vorn" --version); then
  [ "$(head -n 1 <<<"$shown")" = "vorn $version" ] || fail "vorn --version printed: $shown"
else
  fail "vorn --version exited with $?: $shown"
fi

# The page is doc/vorn.1, gzipped with neither name nor time in it, and man shows it.
page="$root/usr/share/man/man1/vorn.1.gz"
gzip -dc "$page" | cmp -s - "$source/doc/vorn.1" || fail "vorn.1.gz is not doc/vorn.1"
header=$(od -A n -t x1 -N 8 "$page" | tr -d ' ')
[ "${header:6:10}" = 0000000000 ] || fail "vorn.1.gz carries a name or a time: $header"
cmp -s "$page" "$unpacked/share/man/man1/vorn.1.gz" || fail "the two packages hold different pages"
rendered=$(MANWIDTH=80 man -l "$page" 2>&1) || fail "man -l vorn.1.gz failed: $rendered"
if ! grep -Eq '^ +vorn +- +convert lists' <<<"$rendered" || ! grep -q 'EXIT STATUS' <<<"$rendered"; then
  fail "man -l showed: $rendered"
fi

cmp -s "$root/usr/share/bash-completion/completions/vorn" "$source/completion/vorn.bash" ||
  fail "the completion is not completion/vorn.bash"

# The copyright file carries the license of LICENSE word for word.
copyright="$root/usr/share/doc/vorn/copyright"
head -n 1 "$copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not in the machine-readable format"
grep -qx 'Copyright: 2026 the vorn developers' "$copyright" || fail "copyright names no holder"
license=$(sed -n '/^Permission/,$p' "$source/LICENSE")
quoted=$(sed -n '/^ Permission/,$p' "$copyright" | sed 's/^ //; s/^\.$//')
[ "$license" = "$quoted" ] || fail "copyright and LICENSE differ:
$(diff <(echo "$license") <(echo "$quoted") || :)"

# The newest changelog entry is this version.
gzip -dc "$root/usr/share/doc/vorn/changelog.gz" >"$work/changelog"
logged=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
[ "$logged" = "$version" ] || fail "the changelog's newest entry is $logged"

# lintian warns that it runs as root when it does; that line is left out.
linted=0
report=$(lintian --fail-on error,warning "$deb" 2>&1) || linted=$?
grep -v '^running with root privileges is not recommended!$' <<<"$report" || :
[ "$linted" -eq 0 ] || fail "lintian exited with $linted"

echo "package checks: $failures failed"
[ "$failures" -eq 0 ]
