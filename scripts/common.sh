# shellcheck shell=bash disable=SC2034
# Shared by run.sh and test.sh: install what is missing, then configure and
# build. Source it from the repository root; it defines functions only, apart
# from the few settings at the top.

HANDSET_REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# BUILD_DIR may be overridden, e.g. to keep experiments apart from ./build;
# a relative folder is taken from the repository root.
BUILD_DIR=${BUILD_DIR:-build}
case $BUILD_DIR in
    /*) ;;
    *) BUILD_DIR=$HANDSET_REPO/$BUILD_DIR ;;
esac

# What building and running needs, and what only the test suite needs on top.
# The font covers the Japanese names of the demo handset; the Latin and
# Cyrillic ones are covered by the fonts Qt pulls in. Xvfb and x11vnc serve
# the phone screen over VNC when there is no display, guarded by a cookie
# that xauth writes. dpkg-dev brings dpkg-buildflags, which gives the build
# the distribution's hardening flags. GLib's development files serve only the
# settings-file benchmark, which compares ZConfig with GKeyFile; without them
# that one benchmark is left out.
HANDSET_BUILD_PACKAGES=(cmake ninja-build g++ dpkg-dev qt6-base-dev qt6-base-dev-tools libgl-dev dbus libglib2.0-dev)
HANDSET_DEMO_PACKAGES=(fonts-droid-fallback xvfb xauth x11vnc)
HANDSET_TEST_PACKAGES=(xvfb xauth xdotool x11-utils imagemagick desktop-file-utils
    dosfstools fusefat)
# The second test run builds with clang's address and undefined-behaviour
# sanitizers and libFuzzer (their runtimes are in libclang-rt-14-dev);
# llvm brings llvm-symbolizer, which turns the reports' addresses into lines.
HANDSET_SANITIZE_PACKAGES=(clang libclang-rt-14-dev llvm)

handset_say() {
    printf '%s: %s\n' "${HANDSET_SCRIPT:-handset}" "$*" >&2
}

handset_die() {
    handset_say "$*"
    exit 1
}

# Prints the packages of the arguments that dpkg does not list as installed.
handset_missing_packages() {
    local pkg status
    for pkg in "$@"; do
        status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
        [ "$status" = installed ] || printf '%s\n' "$pkg"
    done
}

# Installs the given packages unless they are all there already. A machine
# that has them does nothing and needs no network. As root the missing ones
# are installed with apt-get (the package lists are fetched only when there
# are none or the first attempt fails); otherwise the lines to run (as root
# through su, or with sudo) are printed and the script stops.
handset_ensure_packages() {
    if ! command -v dpkg-query >/dev/null 2>&1; then
        handset_say "not a Debian system: cannot check the packages; going on with what is installed"
        return 0
    fi
    local missing
    mapfile -t missing < <(handset_missing_packages "$@")
    [ ${#missing[@]} -eq 0 ] && return 0

    if [ "$(id -u)" -ne 0 ]; then
        # A fresh Debian has no sudo unless it was set up at installation,
        # so the line for root (through su, with root's password) comes first.
        handset_say "these Debian packages are missing: ${missing[*]}"
        handset_say "install them as root, then run this script again:"
        printf "su -c 'apt-get install -y %s'\n" "${missing[*]}"
        handset_say "or, where sudo is set up for you:"
        printf 'sudo apt-get install -y %s\n' "${missing[*]}"
        exit 1
    fi

    handset_say "installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    if ! compgen -G '/var/lib/apt/lists/*_Packages*' >/dev/null; then
        apt-get update || handset_die "apt-get update failed"
    fi
    if ! apt-get install -y --no-install-recommends "${missing[@]}"; then
        handset_say "first attempt failed; refreshing the package lists"
        apt-get update || handset_die "apt-get update failed"
        apt-get install -y --no-install-recommends "${missing[@]}" ||
            handset_die "could not install ${missing[*]}"
    fi
}

# Configures (once) and builds into BUILD_DIR: the targets named, or the
# whole project (tests and benchmarks too) when none is named.
handset_build() {
    if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
        cmake -S "$HANDSET_REPO" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ||
            handset_die "configuring into $BUILD_DIR failed"
    fi
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    cmake --build "$BUILD_DIR" "${targets[@]}" || handset_die "the build failed (see above)"
}

# Configures and builds the sanitized tree into the folder given, with clang.
# The compiler is chosen when the folder is first configured; the options are
# given every time, so a tree made before the fuzz targets existed gains them.
handset_build_sanitized() {
    local dir=$1
    local options=(-DHANDSET_SANITIZE=ON)
    if [ -f "$HANDSET_REPO/fuzz/CMakeLists.txt" ]; then
        options+=(-DHANDSET_FUZZ=ON)
    fi
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        options+=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
                  -DCMAKE_CXX_COMPILER=clang++)
    fi
    cmake -S "$HANDSET_REPO" -B "$dir" "${options[@]}" ||
        handset_die "configuring the sanitized tree into $dir failed"
    cmake --build "$dir" || handset_die "the sanitized build failed (see above)"
}
