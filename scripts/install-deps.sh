#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.d/*.txt (one list per area) that are
# not installed yet. Needs root, or sudo.
# VK2_DEPS_STAMP names a file that records a check that found nothing missing: while the lists and
# dpkg's own database are unchanged since then, the script returns at once without asking dpkg.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$here"/packages.d/*.txt)
wanted=$(grep -hv '^\s*\(#\|$\)' "${lists[@]}" | sort -u)

stamp=${VK2_DEPS_STAMP:-}
fingerprint() {  # the lists' text and the moment dpkg's database last changed
  { cat "${lists[@]}"; stat -c '%Y %s' /var/lib/dpkg/status 2>/dev/null; } | cksum
}
if [ -n "$stamp" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$(fingerprint)" ]; then
  exit 0
fi

# One query for every package: dpkg names those it knows with their status and is silent
# (but for a message on stderr) about those it has never seen.
# shellcheck disable=SC2086
installed=$(dpkg-query -W -f='${Package} ${Status}\n' $wanted 2>/dev/null |
  awk '$2 == "install" && $3 == "ok" && $4 == "installed" { print $1 }' | sort -u || true)
mapfile -t missing < <(comm -23 <(printf '%s\n' $wanted) <(printf '%s\n' $installed))
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
if [ -n "$stamp" ]; then
  mkdir -p "$(dirname "$stamp")"
  fingerprint >"$stamp"
fi
