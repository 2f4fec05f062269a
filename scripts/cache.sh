# Sourced by the set-up scripts: the folder that all checkouts and presets share, and the Python tools kept in it.
# cmake/Inference.cmake works the same folder out for itself.

scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cache=${HARNWICK_BUILD_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/harnwick-build}
venv=$cache/python

# Waits until no other checkout is filling the cache, and holds it until this script ends.
lock_cache() {
    mkdir -p "$cache"
    exec 9>"$cache/lock"
    flock 9
}

ensure_venv() {
    local requirements=$scripts/models/requirements.txt
    cmp -s "$requirements" "$venv/requirements.txt" && return
    echo "Installing the Python tools for set-up in $venv"
    /usr/bin/python3 -m venv --clear "$venv" &&
        "$venv/bin/pip" install --quiet --no-deps --requirement "$requirements" &&
        cp "$requirements" "$venv/requirements.txt"
}
