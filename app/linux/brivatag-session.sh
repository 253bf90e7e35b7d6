#!/bin/bash
# Starts Brivatag for the user of this session (the logon autostart entry runs it).
#
# The data folder is BA_HOME when it is set, otherwise brivatag/ in the user's data folder
# ($XDG_DATA_HOME, by default ~/.local/share): a folder the user can write, since the program keeps
# its cache there. It is created when missing. The store's defaults in /etc/brivatag/
# (config_url.txt, lista.json, fotos/) fill in what the data folder lacks; a file the user's folder
# already has is never replaced. A copy that fails is said on the error output (the session's log)
# and the program starts all the same: it still runs on whatever the folder holds.
set -u

store=/etc/brivatag
program=$(dirname -- "$(readlink -f -- "$0")")/../lib/brivatag/brivatag

say() { printf 'brivatag-session: %s\n' "$*" >&2; }

# Copies the file $1 to $2 unless $2 exists. Through a temporary name and a rename that never
# replaces, so that an interrupted copy is not taken for the user's own file at the next logon.
seed_file() {
    local tmp
    [ -e "$2" ] || [ -L "$2" ] && return 0
    tmp=$(dirname -- "$2")/.$(basename -- "$2").seeding.$$
    if cp -- "$1" "$tmp"; then
        mv -n -- "$tmp" "$2"
    else
        say "could not copy $1 to $2"
    fi
    rm -f -- "$tmp"
}

# The files of the folder $1 that the folder $2 lacks, subfolders included.
seed_tree() {
    local path rel
    while IFS= read -r -d '' path; do
        rel=${path#"$1"/}
        if [ -d "$path" ]; then
            mkdir -p -- "$2/$rel" || say "could not create $2/$rel"
        else
            seed_file "$path" "$2/$rel"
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
        [ -f "$store/$name" ] && seed_file "$store/$name" "$BA_HOME/$name"
    done
    if [ -d "$store/fotos" ]; then
        mkdir -p -- "$BA_HOME/fotos" && seed_tree "$store/fotos" "$BA_HOME/fotos"
    fi
else
    say "could not create the data folder $BA_HOME"
fi

exec "$program" "$@"
