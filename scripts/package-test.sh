#!/usr/bin/env bash
# The packages as a user gets them: builds them (scripts/package.sh), checks them with lintian
# (an error fails the run), installs them with apt-get, starts the installed server the way its
# unit does (its user, its command line, its umask) on free loopback ports, plays the installed
# game against it headless (--autoplay --bot-time 20), then purges the packages and checks that
# nothing of theirs is left outside the user's data. It installs and removes system packages and
# a system user, so it runs as root, on CI or a machine kept for it (.ci/run runs it).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
BUILD_DIR=${SHOREWILD_BUILD_DIR:-build}
if [ "$(id -u)" -ne 0 ]; then
  echo "package-test: run as root: it installs and purges the packages" >&2
  exit 2
fi
packages=(shorewild shorewild-server shorewild-data)
unit=/lib/systemd/system/shorewild-server.service

work=$(mktemp -d)
server_pid=
installed=0
# A run that fails half-way still leaves the machine without the packages.
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  if [ "$installed" = 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${packages[@]}" >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "package-test: $*" >&2
  exit 1
}

bash scripts/package.sh
debs=()
for deb in "$BUILD_DIR"/packages/*.deb; do debs+=("$(realpath "$deb")"); done
[ ${#debs[@]} -eq ${#packages[@]} ] || fail "expected ${#packages[@]} packages, found ${#debs[@]}"

echo "== lintian"
lintian --fail-on error --info "${debs[@]}" || fail "lintian found errors (above)"

echo "== install"
# What an earlier run may have left installed would hide a fault of this one.
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${packages[@]}" >/dev/null 2>&1 || true
installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${debs[@]}"
dpkg -L "${packages[@]}" | sort -u >"$work/files"
for file in /usr/games/shorewild /usr/sbin/shorewild-server /etc/shorewild/server.conf "$unit" \
            /usr/share/applications/shorewild.desktop /usr/share/icons/hicolor/256x256/apps/shorewild.png \
            /usr/share/man/man6/shorewild.6.gz /usr/share/man/man8/shorewild-server.8.gz \
            /usr/share/shorewild/Config/global_cfg.pb; do
  [ -f "$file" ] || fail "$file is not installed"
done
getent passwd shorewild >/dev/null || fail "the system user shorewild was not made"
for dir in /var/lib/shorewild /var/log/shorewild; do
  [ "$(stat -c %U "$dir")" = shorewild ] || fail "$dir does not belong to the user shorewild"
done
if command -v systemd-analyze >/dev/null; then
  # Offline, without a running systemd: a fault in the unit itself is reported, not fatal here.
  # --man=no: checking the Documentation= page would leave man's formatted copy in its cache.
  systemd-analyze verify --man=no "$unit" || echo "package-test: systemd-analyze reported the above for $unit"
fi

echo "== the installed server, as its unit starts it"
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
user=$(sed -n 's/^User=//p' "$unit")
group=$(sed -n 's/^Group=//p' "$unit")
umask_value=$(sed -n 's/^UMask=//p' "$unit")
[ -n "$exec_start" ] && [ -n "$user" ] || fail "the unit names no ExecStart or no User"
read -r -a command <<<"$exec_start"
# Free loopback ports: the command line wins over the configuration file.
(umask "${umask_value:-0022}" && exec env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
  setpriv --reuid="$user" --regid="${group:-$user}" --init-groups -- \
  "${command[@]}" --bind 127.0.0.1 --public-host 127.0.0.1 --http-port 0 --tcp-port 0) 2>"$work/server.log" &
server_pid=$!
port=
for _ in $(seq 200); do
  port=$(sed -n 's/.*HTTP gate listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/server.log" | head -1)
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$port" ] || { cat "$work/server.log" >&2; fail "the installed server did not start"; }
grep -q "database sqlite:/var/lib/shorewild/accounts.db, content /usr/share/shorewild" "$work/server.log" ||
  { cat "$work/server.log" >&2; fail "the server does not use the packaged database and content"; }
kill -HUP "$server_pid"
for _ in $(seq 100); do
  grep -q "reopened the error-report log /var/log/shorewild/bugs.log" "$work/server.log" && break
  sleep 0.1
done
grep -q "reopened the error-report log /var/log/shorewild/bugs.log" "$work/server.log" ||
  { cat "$work/server.log" >&2; fail "SIGHUP did not reopen the error-report log"; }
kill -0 "$server_pid" 2>/dev/null || fail "the server ended on SIGHUP"

echo "== the installed game, headless, against it"
home="$work/home"
mkdir -p "$home"
set +e
env -i PATH=/usr/games:/usr/bin:/bin HOME="$home" ALSOFT_DRIVERS=null \
  shorewild --headless --autoplay --bot-time 20 --time-limit 150 --web-base "http://127.0.0.1:$port" \
  >"$work/autoplay.txt" 2>"$work/client.log"
rc=$?
set -e
cat "$work/autoplay.txt"
if [ "$rc" -ne 0 ]; then
  tail -40 "$work/client.log" >&2
  fail "the installed game's autoplay ended with $rc"
fi
grep -q "content pack: /usr/share/shorewild" "$work/client.log" || fail "the game did not read the packaged content"
[ -d "$home/.local/share/shorewild" ] || fail "the game kept no profile under \$HOME/.local/share"
kill -TERM "$server_pid"
wait "$server_pid" || { cat "$work/server.log" >&2; fail "the server did not stop cleanly"; }
server_pid=
[ -s /var/lib/shorewild/accounts.db ] || fail "the server wrote no database under /var/lib/shorewild"

echo "== purge"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q "${packages[@]}"
installed=0
left=()
while IFS= read -r path; do
  [ -e "$path" ] || [ -L "$path" ] || continue
  # A folder dpkg leaves is one other packages share (/usr/share/icons/...) or one that holds
  # files of others (the files of ours in it are checked on their own lines); an empty one that
  # nobody owns is ours, left behind.
  if [ -d "$path" ]; then
    if [ -n "$(ls -A "$path")" ] || dpkg -S "$path" >/dev/null 2>&1; then continue; fi
  fi
  left+=("$path")
done <"$work/files"
for path in /etc/shorewild /var/lib/shorewild /var/log/shorewild; do
  [ -e "$path" ] && left+=("$path")
done
getent passwd shorewild >/dev/null && left+=("the user shorewild")
getent group shorewild >/dev/null && left+=("the group shorewild")
# Anything else named after the game in the system's folders (not the home folders, where the
# user's data is, nor the scratch folders). -H: /lib, /bin and /sbin may be links into /usr.
while IFS= read -r path; do left+=("$path"); done < <(
  find -H /etc /usr /var /opt /srv /lib /bin /sbin -path "$root" -prune -o -iname '*shorewild*' -print 2>/dev/null |
    sort -u)
if [ ${#left[@]} -gt 0 ]; then
  printf '  %s\n' "${left[@]}" >&2
  fail "the purge left the above behind"
fi
echo "package-test: passed"
