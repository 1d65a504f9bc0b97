#!/bin/sh
# Fails when an include in src/ runs back up the layers: table < console < form < menu < program.
# Usage: check-layers.sh [SOURCE-DIR]
src=${1:-src}
rank() {
    case $1 in
        table) echo 1 ;; console) echo 2 ;; form) echo 3 ;; menu) echo 4 ;; program) echo 5 ;;
        *) echo 0 ;;
    esac
}
status=0
for file in "$src"/*/*.h "$src"/*/*.cpp; do
    [ -f "$file" ] || continue
    layer=$(basename "$(dirname "$file")")
    own=$(rank "$layer")
    for included in $(sed -n 's|^#include "\([a-z]*\)/.*"|\1|p' "$file"); do
        if [ "$(rank "$included")" -gt "$own" ]; then
            echo "$file: the $layer layer includes from $included, a layer above it" >&2
            status=1
        fi
    done
done
[ $status -eq 0 ] && echo "layers: every include points down"
exit $status
