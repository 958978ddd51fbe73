#!/usr/bin/env bash
# Runs `make <targets>` in a fresh, minimal Debian root of the given release, made here from
# Debian's archive with nothing in it but git and make, as a new user's machine would be:
#
#   scripts/test-release.sh bookworm|trixie [make targets...]      (as root; default target: test)
#
# The working tree (tracked files and new ones not ignored, as they are now) is copied into the
# root, `make deps` installs what the project says it needs (with the network), and the targets
# then run in network and process namespaces of their own: the X servers, D-Bus daemons, TUIO
# ports and processes of the tests inside cannot meet those of the machine or of another root
# (abstract sockets and loopback ports are per network namespace, not per file system).
#
# TEILOMAT_ROOTS (default /var/tmp/teilomat-roots) is where roots are made; each is removed at the
# end, also on failure, unless TEILOMAT_KEEP_ROOT=1. To look into a failure, TEILOMAT_ROOT=DIR
# runs again in a root kept that way (the working tree copied anew) and keeps it.
# TEILOMAT_MIRROR overrides the archive.
set -euo pipefail

release=${1:?usage: $0 bookworm|trixie [make targets...]}
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(test)

if [ "$(id -u)" -ne 0 ]; then
    echo "error: $0 makes a Debian root with debootstrap and chroot, which needs root" >&2
    exit 1
fi

here=$(cd "$(dirname "$0")/.." && pwd)
roots=${TEILOMAT_ROOTS:-/var/tmp/teilomat-roots}
root="$roots/$release-$$"
reuse=0
if [ -n "${TEILOMAT_ROOT:-}" ]; then
    root=$TEILOMAT_ROOT
    reuse=1
    TEILOMAT_KEEP_ROOT=1
fi

# The archive this machine installs from, so that a machine behind its own mirror uses that one.
mirror=${TEILOMAT_MIRROR:-}
if [ -z "$mirror" ]; then
    mirror=$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\/debian\)[[:space:]]*$/\1/p' \
        /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
    [ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $2 ~ /\/debian\/?$/ { print $2; exit }' \
        /etc/apt/sources.list 2>/dev/null)
    [ -n "$mirror" ] || mirror=http://deb.debian.org/debian
fi

for tool in debootstrap chroot unshare ip mountpoint; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "error: $tool is missing (apt-get install debootstrap iproute2 util-linux)" >&2
        exit 1
    fi
done

bound=()
cleanup() {
    local status=$?
    # Innermost first; lazily, so a process still holding a file there cannot keep a mount alive.
    for ((i = ${#bound[@]} - 1; i >= 0; i--)); do
        umount -l "${bound[i]}" 2>/dev/null || true
    done
    if [ "${TEILOMAT_KEEP_ROOT:-0}" = 1 ]; then
        echo "kept the root: $root"
    elif [ -d "$root" ]; then
        # Never follows a mount that is somehow still there into the machine's own files.
        rm -rf --one-file-system "$root"
    fi
    exit $status
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

started=$SECONDS
stage() {
    echo "== $release: $1 ($((SECONDS - started)) s)"
}

if [ $reuse = 0 ]; then
    stage "making a minimal root from $mirror"
    mkdir -p "$roots"
    log="$roots/$release-$$.debootstrap.log"
    if ! debootstrap --variant=minbase --include=git,make,ca-certificates \
        "$release" "$root" "$mirror" >"$log" 2>&1; then
        tail -n 20 "$log" >&2
        rm -f "$log"
        exit 1
    fi
    rm -f "$log"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"

for fs in proc sys dev dev/pts dev/shm; do
    mkdir -p "$root/$fs"
    mount --bind "/$fs" "$root/$fs"
    bound+=("$root/$fs")
done

stage "copying the working tree"
rm -rf --one-file-system "$root/src/teilomat.new"
mkdir -p "$root/src/teilomat.new"
(cd "$here" && git ls-files -z --cached --others --exclude-standard |
    tar --null --no-recursion -T - -cf -) | tar -xf - -C "$root/src/teilomat.new"
# A root used again keeps its build folders, so that only what changed is built anew.
for kept in build build-asan build-fuzz build-bench; do
    if [ -d "$root/src/teilomat/$kept" ]; then
        mv "$root/src/teilomat/$kept" "$root/src/teilomat.new/$kept"
    fi
done
rm -rf --one-file-system "$root/src/teilomat"
mv "$root/src/teilomat.new" "$root/src/teilomat"

# A clean environment, as a new user's shell would have it.
inside=(env -i HOME=/root TERM=dumb LANG=C.UTF-8 PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
        CI="${CI:-}" FUZZ_SECONDS="${FUZZ_SECONDS:-60}")

stage "installing what the project needs"
chroot "$root" "${inside[@]}" make -C /src/teilomat deps

stage "make ${targets[*]}"
# Its own process numbers and /proc too, so that the tests that look for leftover processes see
# only the root's. The shell stays process 1 of the namespace and reaps what is orphaned there.
unshare --net --pid --mount --propagation private --fork sh -c '
    root=$1
    shift
    ip link set lo up && mount -t proc proc "$root/proc" || exit 1
    chroot "$root" "$@"
    status=$?
    exit $status' sh "$root" "${inside[@]}" make -C /src/teilomat "${targets[@]}"

stage "passed"
