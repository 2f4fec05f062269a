# shellcheck shell=bash
# Sourced, from the top of the checkout, by the commands that build.

# Prints the comment at the head of the calling script, and ends it.
show_help() {
    sed -n '2,/^set /s/^# \?//p' "${BASH_SOURCE[1]}"
    exit
}

step() {
    if [[ -t 2 ]]; then printf '\e[1m%s\e[0m\n' "$*"; else echo "== $*"; fi >&2
}

build_dir() {
    if [[ $1 == release ]]; then echo build; else echo "build/$1"; fi
}

# set_up GROUP... gets what a build needs from outside the checkout: those groups of packages, llama.cpp, whisper.cpp
# and the models.
set_up() {
    local models=(embedding judge speech speech-small)
    [[ " $* " != *" test "* ]] || models+=(chat speech-test)
    scripts/install-packages "$@"
    scripts/setup-llama
    scripts/setup-whisper
    scripts/setup-models "${models[@]}"
}

# build PRESET TARGET...
build() {
    local preset=$1 folder
    folder=$(build_dir "$preset")
    shift
    [[ -f $folder/build.ninja ]] || cmake --preset "$preset" >/dev/null
    cmake --build "$folder" --target "$@"
}
