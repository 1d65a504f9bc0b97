#!/bin/sh
# Fails when an include in src/ runs back up the layers: dos at the bottom, table and console
# on it (neither includes the other), then form, menu, program.
# Usage: check-layers.sh [SOURCE-DIR]
src=${1:-src}
# The layers a layer may include from, its own among them.
allowed() {
    case $1 in
        dos) echo "dos" ;;
        table) echo "dos table" ;;
        console) echo "dos console" ;;
        form) echo "dos table console form" ;;
        menu) echo "dos table console form menu" ;;
        program) echo "dos table console form menu program" ;;
        *) echo "" ;;
    esac
}
status=0
for file in "$src"/*/*.h "$src"/*/*.cpp; do
    [ -f "$file" ] || continue
    layer=$(basename "$(dirname "$file")")
    may=$(allowed "$layer")
    for included in $(sed -n 's|^#include "\([a-z]*\)/.*"|\1|p' "$file"); do
        case " $may " in
            *" $included "*) ;;
            *)
                echo "$file: the $layer layer includes from $included, which it stands beside or below" >&2
                status=1
                ;;
        esac
    done
done
[ $status -eq 0 ] && echo "layers: every include points down"
exit $status
