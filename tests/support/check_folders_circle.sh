#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A two-folder circle and a clean one-way tree: the checker must fail on the
# first, name both folders, and pass the second.
set -u
check=$1
t=$(mktemp -d); trap 'rm -rf "$t"' EXIT
mkdir -p "$t/circle/a" "$t/circle/b" "$t/oneway/a" "$t/oneway/b"
printf '#include "b/B.h"\n' > "$t/circle/a/A.h"
printf '  #include "a/A.h"\n' > "$t/circle/b/B.cpp"
printf '#include "b/B.h"\n#include "a/Other.h"\n' > "$t/oneway/a/A.h"
printf '#include <vector>\n' > "$t/oneway/b/B.h"
if out=$(bash "$check" "$t/circle" 2>&1); then echo "circle not detected"; exit 1; fi
grep -q 'a -> b (a/A.h)' <<<"$out" && grep -q 'b -> a (b/B.cpp)' <<<"$out" || { echo "circle not named: $out"; exit 1; }
bash "$check" "$t/oneway" || { echo "one-way tree refused"; exit 1; }
echo ok
