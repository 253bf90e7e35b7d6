#!/bin/bash
# Starts Brivatag for the user of this session (the logon autostart entry runs it).
#
# The data folder is BA_HOME when it is set, otherwise brivatag/ in the user's data folder
# ($XDG_DATA_HOME, by default ~/.local/share): a folder the user can write, since the program keeps
# its cache there. It is created when missing. /etc/brivatag/ is IT's: at every logon what it holds
# (config_url.txt, lista.json, the files under fotos/) is brought into the data folder, a file
# that differs replacing the user's copy in one rename, so that the program never reads half a
# file; what /etc/brivatag/ lacks stays as the user's folder has it. A copy that fails is said on
# the error output (the session's log) and the program starts all the same: it still runs on
# whatever the folder holds.
set -u

store=/etc/brivatag
program=$(dirname -- "$(readlink -f -- "$0")")/../lib/brivatag/brivatag

say() { printf 'brivatag-session: %s\n' "$*" >&2; }

# Makes $2 a copy of the file $1 unless it is one already. Through a temporary name beside $2 and
# a rename over it, so that neither the running program nor an interrupted logon ever meets part
# of a file. Anything but a file at $2 (a folder the user made) is left alone, and said.
bring_file() {
    local tmp
    cmp -s -- "$1" "$2" && return 0
    tmp=$(dirname -- "$2")/.$(basename -- "$2").bringing.$$
    if ! cp -- "$1" "$tmp"; then
        say "could not copy $1 to $2"
    elif ! mv -f -T -- "$tmp" "$2"; then
        say "could not replace $2 with $1"
    fi
    rm -f -- "$tmp"
}

# Every file of the folder $1 into the folder $2, subfolders included.
bring_tree() {
    local path rel
    while IFS= read -r -d '' path; do
        rel=${path#"$1"/}
        if [ -d "$path" ]; then
            mkdir -p -- "$2/$rel" || say "could not create $2/$rel"
        else
            bring_file "$path" "$2/$rel"
        fi
    done < <(find -L "$1" -mindepth 1 \( -type d -o -type f \) -print0)
}

if [ -z "${BA_HOME:-}" ]; then
    data_home=${XDG_DATA_HOME:-}
    # A relative XDG_DATA_HOME is invalid and is ignored.
    if [ "${data_home#/}" = "$data_home" ]; then
        if [ -z "${HOME:-}" ]; then
            say "neither BA_HOME nor HOME is set: no data folder"
            exit 1
        fi
        data_home=$HOME/.local/share
    fi
    BA_HOME=$data_home/brivatag
fi
export BA_HOME

if mkdir -p -- "$BA_HOME"; then
    for name in config_url.txt lista.json; do
        [ -f "$store/$name" ] && bring_file "$store/$name" "$BA_HOME/$name"
    done
    if [ -d "$store/fotos" ]; then
        mkdir -p -- "$BA_HOME/fotos" && bring_tree "$store/fotos" "$BA_HOME/fotos"
    fi
else
    say "could not create the data folder $BA_HOME"
fi

exec "$program" "$@"
