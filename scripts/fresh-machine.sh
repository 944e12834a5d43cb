#!/usr/bin/env bash
# Runs .ci/run as CI does on a bare machine: in a fresh git clone of the repository, inside a fresh
# Debian 12 minbase chroot, as root, with no standard input, CI=true and a plain environment,
# pinned to two cores. Nothing is installed in the chroot but what the project's scripts install.
# Needs root, debootstrap, git and the Debian mirror.
# Usage: scripts/fresh-machine.sh [--commit REV] [--keep] [REPOSITORY]
#   REPOSITORY      the repository to clone (default: this one); REV its commit (default: HEAD)
#   --keep          keep the chroot afterwards (the next run removes it in any case)
#   TOLVIK_FRESH_CACHE  where the base tarball, the downloaded .debs and the last run are kept
#                       (default ~/.cache/tolvik-fresh-machine)
#   TOLVIK_FRESH_CPUS   the cores to run on (default 0,1)
# The base system is made with debootstrap once and kept as a tarball; each run unpacks it anew.
# Downloaded .deb files are kept between runs (apt still installs each one), so a repeat run does
# not fetch a gigabyte again; --no-deb-cache turns that off.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
suite=bookworm
mirror=http://deb.debian.org/debian
cache=${TOLVIK_FRESH_CACHE:-$HOME/.cache/tolvik-fresh-machine}
cpus=${TOLVIK_FRESH_CPUS:-0,1}
source_repo=$here
rev=HEAD
keep=false
deb_cache=true
while [ $# -gt 0 ]; do
  case $1 in
    --commit) rev=$2; shift 2 ;;
    --keep) keep=true; shift ;;
    --no-deb-cache) deb_cache=false; shift ;;
    -*) echo "fresh-machine: unknown option $1" >&2; exit 2 ;;
    *) source_repo=$1; shift ;;
  esac
done
[ "$(id -u)" -eq 0 ] || { echo "fresh-machine: run as root (chroot, mounts)" >&2; exit 1; }
for tool in debootstrap git unshare taskset flock; do
  command -v "$tool" >/dev/null || { echo "fresh-machine: needs $tool" >&2; exit 1; }
done
commit=$(git -C "$source_repo" rev-parse --verify "$rev^{commit}")

mkdir -p "$cache/debs/partial"
# One run at a time per cache: a second would remove the first one's chroot under it.
exec 9>"$cache/lock"
flock -n 9 || { echo "fresh-machine: another run is using $cache" >&2; exit 1; }
base=$cache/$suite-minbase.tar
run=$cache/run
root=$run/root

# Nothing may be mounted below a folder that is about to be removed.
mounted_below() { # folder
  awk -v dir="$1/" 'index($5 "/", dir) == 1 { found = 1 } END { exit !found }' /proc/self/mountinfo
}
remove_tree() { # folder
  [ -e "$1" ] || return 0
  if mounted_below "$1"; then
    echo "fresh-machine: something is still mounted under $1; not removing it" >&2
    exit 1
  fi
  rm -rf --one-file-system "$1"
}

if [ ! -f "$base" ]; then
  echo "=== debootstrap --variant=minbase $suite (once; kept as $base)"
  remove_tree "$cache/base-root"
  debootstrap --variant=minbase "$suite" "$cache/base-root" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
    { tail -n 30 "$cache/debootstrap.log" >&2; exit 1; }
  tar --numeric-owner -C "$cache/base-root" -cf "$base.part" .
  mv "$base.part" "$base"
  remove_tree "$cache/base-root"
fi

remove_tree "$run"
mkdir -p "$root"
tar --numeric-owner -C "$root" -xpf "$base"
# The archive as a fresh Debian 12 lists it: the release, its updates and its security updates.
rm -f "$root/etc/apt/sources.list"
cat >"$root/etc/apt/sources.list.d/debian.sources" <<EOF
Types: deb
URIs: $mirror
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: ${mirror%/debian}/debian-security
Suites: $suite-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$root/src"
git clone --quiet "$source_repo" "$root/src/tolvik"
git -C "$root/src/tolvik" checkout --quiet --detach "$commit"
echo "=== $(git -C "$root/src/tolvik" log -1 --format='%h %s') in a fresh $suite chroot on cores $cpus"

# In a mount and PID namespace of its own: the mounts go when it ends, and so does every process
# the run left behind (an X server, a wineserver), also when this script is stopped. The chroot's
# /tmp is a folder on disk, as on the machines CI runs on.
inner=$(cat <<'EOF'
set -euo pipefail
root=$1 deb_cache=$2 cache=$3
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --bind /dev "$root/dev"
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts "$root/dev/pts"
mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
if [ "$deb_cache" = true ]; then
  mount --bind "$cache/debs" "$root/var/cache/apt/archives"
fi
chroot "$root" /usr/bin/env -i HOME=/root LOGNAME=root USER=root SHELL=/bin/bash \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin CI=true \
  bash -c 'cd /src/tolvik && exec bash .ci/run' </dev/null
EOF
)
log=$run/ci.log
start=$(date +%s)
status=0
taskset -c "$cpus" unshare --mount --pid --fork --kill-child --propagation private \
  bash -c "$inner" inner "$root" "$deb_cache" "$cache" </dev/null > >(tee "$log") 2>&1 &
namespace=$!
# Stopped by hand (Ctrl+C, kill): unshare ignores those signals, so it is killed outright, and its
# namespace, every process of the run, goes with it.
trap 'kill -KILL "$namespace" 2>/dev/null || true' INT TERM
wait "$namespace" || status=$?
# wait returns early when a signal came; the namespace must be gone before its folder is removed.
while kill -0 "$namespace" 2>/dev/null; do sleep 1; done
trap - INT TERM
seconds=$(($(date +%s) - start))
if [ "$status" -eq 0 ]; then verdict=passed; else verdict="FAILED (exit $status)"; fi
echo "=== fresh-machine: .ci/run $verdict in $((seconds / 60)) min $((seconds % 60)) s on commit ${commit:0:12}; log: $log"
if ! $keep; then remove_tree "$root"; fi
exit "$status"
