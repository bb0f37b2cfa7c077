# Sourced by ./test, ./run and scripts/fuzz.sh: the build trees they share are made with
# Ninja, which starts every compile whose inputs are ready where make waits for each library
# to be whole first.
#
#     configured DIR [NAME=VALUE...]       whether DIR's cache holds each setting
#     configure_tree DIR [NAME=VALUE...]   (re)configures DIR with Ninja and the settings,
#                                          unless it already has them; extra environment
#                                          (CC, CXX) is the caller's

build_tree_source=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

configured() {
    local cache=$1/CMakeCache.txt setting
    shift
    # A configure that was cut short leaves a cache but no build file: not configured.
    [[ -f $cache && -f $1/build.ninja ]] || return 1
    for setting in "$@"; do
        grep -q "^${setting%%=*}:[A-Z]*=${setting#*=}\$" "$cache" || return 1
    done
}

configure_tree() {
    local tree=$1
    shift
    configured "$tree" CMAKE_GENERATOR=Ninja "$@" && return 0
    # A tree made by another generator cannot be switched in place: its cache goes, its
    # objects are rebuilt.
    if [[ -f $tree/CMakeCache.txt ]] && ! configured "$tree" CMAKE_GENERATOR=Ninja; then
        rm -rf "$tree/CMakeCache.txt" "$tree/CMakeFiles"
    fi
    cmake -G Ninja -S "$build_tree_source" -B "$tree" "${@/#/-D}"
}
