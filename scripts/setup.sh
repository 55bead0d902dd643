# Sourced by ./run and ./test: installs what is missing, then configures
# and builds into build/ (or $ULK_BUILD_DIR with extra $ULK_CMAKE_ARGS).
set -euo pipefail

ULK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ULK_BUILD_DIR=${ULK_BUILD_DIR:-$ULK_ROOT/build}

ulk_install_packages() {
    local wanted missing=()
    wanted=$(grep -v -E '^\s*(#|$)' "$ULK_ROOT/scripts/debian-packages.txt")
    for package in $wanted; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "Please run as root: apt-get update && apt-get install -y ${missing[*]}" >&2
            exit 1
        fi
    fi
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

ulk_build() {
    # Release: what a reader runs, and a fifth less compiling than with debug
    # information (the dev preset keeps it for debugging).
    cmake -S "$ULK_ROOT" -B "$ULK_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${ULK_BUILD_TYPE:-Release}" \
        ${ULK_CMAKE_ARGS:-}
    # Optional arguments name the targets to build; none builds everything.
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    cmake --build "$ULK_BUILD_DIR" --parallel "$(nproc)" "${targets[@]}"
}
