#!/usr/bin/env bash
# Installs, from Debian's packages, everything the build, the tests and the program need.
# Idempotent: packages already present are skipped, so a second run does nothing.
# Also installs the npm validators of tools/api-check from their lock file.
# The lists live in scripts/packages.d/*.txt, one package a line, '#' starts a comment.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

wanted=$(cat "$here"/packages.d/*.txt | sed 's/#.*//' | tr -s ' \t' '\n' | grep -v '^$' | sort -u)
missing=()
for pkg in $wanted; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests talk to servers on loopback by the name "localhost" (their TLS
# certificates are issued for it). Every installed Debian has that line in
# /etc/hosts; a bare debootstrap or container root may have no /etc/hosts at all.
if ! getent hosts localhost >/dev/null 2>&1; then
  echo "setup: adding localhost to /etc/hosts" >&2
  printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' | $sudo tee -a /etc/hosts >/dev/null
fi

# The tests run parts of the program under de_DE.UTF-8, whose decimal sign is
# a comma, to show that no locale changes a typed number or what a job cuts.
# A fresh Debian root has the locale data (the locales package) but generates
# no locale until asked. Named in /etc/locale.gen too, so that a later
# locale-gen keeps it.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'; then
  echo "setup: generating the de_DE.UTF-8 locale" >&2
  if [ -f /etc/locale.gen ] && grep -q '^# *de_DE.UTF-8 UTF-8' /etc/locale.gen; then
    $sudo sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    $sudo locale-gen >/dev/null
  else
    $sudo localedef -i de_DE -c -f UTF-8 -A /usr/share/locale/locale.alias de_DE.UTF-8
  fi
fi

# The test-only validators of the API documents (tools/api-check), pinned by
# their lock file and installed again only when it changes. Debian's npm only
# where node came without one (a NodeSource nodejs brings its own and
# conflicts with Debian's npm package).
if ! command -v npm >/dev/null 2>&1; then
  echo "setup: installing npm" >&2
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends npm
fi
check="$here/../tools/api-check"
if [ ! -f "$check/node_modules/.package-lock.json" ] || [ "$check/package-lock.json" -nt "$check/node_modules/.package-lock.json" ]; then
  echo "setup: installing the API document validators" >&2
  (cd "$check" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error >&2)
fi
