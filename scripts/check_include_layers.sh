#!/usr/bin/env bash
# Checks the include order of the source folders: a file may include its own
# folder and the folders below it, never one above it, and no two files may
# include each other. Prints each offending include; exits 1 when there is one.
# Usage: check_include_layers.sh [SRC_DIR]   (default: src beside this script)
set -euo pipefail
src=${1:-"$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/../src"}

# Bottom to top; text is a leaf every folder may use.
readonly LAYERS=(text canvas imagefont batch export app)

rank() {
  local i
  for i in "${!LAYERS[@]}"; do
    [[ ${LAYERS[$i]} == "$1" ]] && { echo "$i"; return; }
  done
  echo -1
}

bad=0
declare -A includes=()
while IFS= read -r -d '' file; do
  relative=${file#"$src"/}
  folder=${relative%%/*}
  own=$(rank "$folder")
  if ((own < 0)); then
    echo "$relative: folder '$folder' has no place in the layer order"
    bad=1
    continue
  fi
  while IFS= read -r included; do
    target=${included%%/*}
    [[ $included == */* ]] || continue  # a system header
    theirs=$(rank "$target")
    if ((theirs < 0)); then
      echo "$relative: includes $included from an unknown folder"
      bad=1
    elif ((theirs > own)); then
      echo "$relative: includes $included, a folder above $folder"
      bad=1
    fi
    includes["$relative>$included"]=1
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

# Two headers that include each other.
for pair in "${!includes[@]}"; do
  from=${pair%%>*}
  to=${pair#*>}
  if [[ -n ${includes["$to>$from"]+set} && $from < $to ]]; then
    echo "$from and $to include each other"
    bad=1
  fi
done

if ((bad)); then
  echo "check_include_layers.sh: the include order ${LAYERS[*]} is broken" >&2
  exit 1
fi
