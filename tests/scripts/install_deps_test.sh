#!/usr/bin/env bash
# scripts/install-deps.sh asks dpkg once for every listed package, installs only those missing,
# and, given a stamp, asks nothing again until a list changes.
# Runs a copy of the script over lists of its own, with dpkg-query, apt-get and sudo stood in
# for by scripts that log their calls.
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts/packages.d" "$work/bin"
cp "$src/scripts/install-deps.sh" "$work/scripts/"
printf 'alpha\n# a comment\n\nbeta\n' >"$work/scripts/packages.d/one.txt"
printf 'gamma\nalpha\n' >"$work/scripts/packages.d/two.txt"
log=$work/calls.log
: >"$log"
# dpkg knows alpha and gamma as installed; beta it has never seen.
cat >"$work/bin/dpkg-query" <<STUB
#!/usr/bin/env bash
echo "dpkg-query \$*" >>"$log"
for p in "\${@:3}"; do
  case \$p in alpha|gamma|delta) echo "\$p install ok installed" ;; *) echo "no \$p" >&2 ;; esac
done
exit 1
STUB
printf '#!/usr/bin/env bash\necho "apt-get $*" >>"%s"\n' "$log" >"$work/bin/apt-get"
printf '#!/usr/bin/env bash\n"$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*
run() { PATH="$work/bin:$PATH" VK2_DEPS_STAMP=$work/stamp bash "$work/scripts/install-deps.sh"; }
fail() {
  echo "FAIL: $1" >&2
  cat "$log" >&2
  exit 1
}

run
[ "$(grep -c '^dpkg-query' "$log")" = 1 ] || fail "dpkg was not asked exactly once"
grep -q '^apt-get install .* beta$' "$log" || fail "the missing package was not installed"
grep '^apt-get install' "$log" | grep -qw 'alpha\|gamma' && fail "an installed package was installed again"

: >"$log"
run
[ -s "$log" ] && fail "a second run with an unchanged stamp asked again"

echo delta >>"$work/scripts/packages.d/two.txt"
run
[ "$(grep -c '^dpkg-query' "$log")" = 1 ] || fail "a changed list was not checked again"
echo "install-deps: 3 passed, 0 failed"
