#!/usr/bin/env bash
# Compares what a shared library exports of the project's own namespaces with the list kept in the
# tree, so that an internal that leaks into the interface, or a public function that drops out of
# it, fails here and not in a program built against an older version.
#   ExportedSymbols.sh LIBRARY LIST
# Instantiations of the standard library's templates (std::..., also over the project's types) are
# the compiler's, not the interface, and are left out.
set -euo pipefail
library=$1
list=$2

exported=$(nm -D --defined-only --demangle "$library" | cut -d' ' -f3- |
  grep -E '^((typeinfo|typeinfo name|vtable|VTT|guard variable) for )?(platform|Tool|Brenvo[A-Za-z]*)::|^brenvo' |
  LC_ALL=C sort -u)
if ! diff -u "$list" <(printf '%s\n' "$exported"); then
  echo "FAIL: $library exports other symbols than $list (lines with + are exported but not listed)" >&2
  exit 1
fi
echo "$(wc -l <"$list") symbols of $(basename "$library") as listed"
