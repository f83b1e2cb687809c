#!/bin/bash
# Every catalogue key the file manager reads is in the English catalogue and
# in README.md's table of keys, whose English column is the catalogue's text;
# the table names no key the program does not read. A translator works from
# that table, so a key missing there is a text left untranslated.
#
#   test_catalogue_keys.sh <source folder>
set -u

source=${1:?usage: test_catalogue_keys.sh <source folder>}
catalogue=filemanager/lang/filemanager_en-us.lng
readme=README.md
cd "$source" || exit 1

failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

# The keys the code reads: every "FT_..." literal of the program's sources,
# with the first file that names it.
declare -A read_in
while IFS=: read -r file key; do
    [ -n "${read_in[$key]:-}" ] || read_in[$key]=$file
done < <(grep -rsoE --include='*.cpp' --include='*.h' '"FT_[A-Z0-9_]+"' filemanager | tr -d '"' | sort)
[ ${#read_in[@]} -gt 0 ] || { echo "FAIL: no catalogue key found in the sources of filemanager/" >&2; exit 1; }

# The English catalogue: "KEY = text", the first line of a key counting.
declare -A english
while IFS= read -r line; do
    key=${line%% = *}
    [ -n "${english[$key]+set}" ] || english[$key]=${line#* = }
done < <(grep -E '^FT_[A-Z0-9_]+ = ' "$catalogue")

# The README's rows: | `KEY` | `English text` | where |, a "|" in the text
# written "\|".
declare -A table
while IFS= read -r row; do
    key=$(printf '%s\n' "$row" | sed -n 's/^| `\(FT_[A-Z0-9_]*\)` | .*/\1/p')
    text=$(printf '%s\n' "$row" | sed -n 's/^| `FT_[A-Z0-9_]*` | `\(.*\)` | [^|]*|$/\1/p' | sed 's/\\|/|/g')
    [ -n "$key" ] || continue
    [ -n "${table[$key]+set}" ] && fail "$readme's table of catalogue keys lists $key twice"
    table[$key]=$text
    [ -n "$text" ] || fail "$readme's row of $key does not read | \`$key\` | \`<English text>\` | <where> |: $row"
done < <(grep -E '^\| `FT_' "$readme")

trim() { sed 's/^ *//; s/ *$//' <<<"$1"; }
for key in $(printf '%s\n' "${!read_in[@]}" | sort); do
    if [ -z "${english[$key]+set}" ]; then
        fail "$key (read in ${read_in[$key]}) is missing from $catalogue"
    fi
    if [ -z "${table[$key]+set}" ]; then
        fail "$key (read in ${read_in[$key]}) is missing from $readme's table of catalogue keys"
    elif [ -n "${english[$key]+set}" ] && [ "$(trim "${table[$key]}")" != "$(trim "${english[$key]}")" ]; then
        fail "$readme's table gives $key as '${table[$key]}', $catalogue as '${english[$key]}'"
    fi
done
for key in $(printf '%s\n' "${!table[@]}" | sort); do
    [ -n "${read_in[$key]:-}" ] || fail "$readme's table of catalogue keys lists $key, which the file manager does not read"
done
[ $failed -eq 0 ] && echo "${#read_in[@]} keys read, all in $catalogue and in $readme's table"
exit $failed
