#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy, tests/.clang-tidy, bench/.clang-tidy) over our sources,
# with the compile commands of build/ (run scripts/build.sh first), one file per process on every
# core. Which files:
#   scripts/tidy.sh                 every source of ours the build compiles (production, tools,
#                                   tests, benchmarks; not the generated protobuf classes)
#   scripts/tidy.sh --changed       the .cpp files changed since the branch left main (committed or not)
#   scripts/tidy.sh FILE...         the files given
# Any finding in our tree fails (exit 1); each is printed once, with the whole output in
# $BUILD_DIR/tidy.log. Exit 2 when it cannot run (no compile commands, no clang-tidy, a crash).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
BUILD_DIR=${SHOREWILD_BUILD_DIR:-build}
if [ ! -f "$BUILD_DIR/compile_commands.json" ]; then
  echo "tidy: $BUILD_DIR/compile_commands.json is missing; run scripts/build.sh first" >&2
  exit 2
fi
tidy=$(command -v clang-tidy || command -v clang-tidy-14 || true)
if [ -z "$tidy" ]; then
  echo "tidy: clang-tidy is not installed (scripts/install-deps.sh installs it)" >&2
  exit 2
fi

files=()
case "${1:-}" in
  ""|--all)
    # What the build compiles, below the checkout but outside the build folders (CMake writes
    # absolute paths, one "file" line per entry).
    while IFS= read -r f; do files+=("$f"); done < <(
      sed -n 's#^ *"file": "'"$root"'/\(.*\)",\{0,1\}$#\1#p' "$BUILD_DIR/compile_commands.json" \
        | grep -Ev '^build[^/]*/' | sort -u)
    ;;
  --changed)
    base=$(git merge-base HEAD main 2>/dev/null || git rev-parse HEAD)
    while IFS= read -r f; do
      [ -f "$f" ] && files+=("$f")
    done < <( { git diff --name-only "$base"; git ls-files --others --exclude-standard; } | grep -E '\.cpp$' \
              | grep -Ev '^fuzz/' | sort -u)
    ;;
  *)
    files=("$@")
    ;;
esac
if [ ${#files[@]} -eq 0 ]; then
  echo "tidy: no files to check"
  exit 0
fi

jobs=${SHOREWILD_JOBS:-$(nproc)}
echo "tidy: ${#files[@]} file(s) on $jobs cores"
log="$BUILD_DIR/tidy.log"
start=$SECONDS
# Headers of ours only: the generated classes under build/ and the system's are not ours to fix.
filter="^$root/(app|audio|config|frontend|hud|net|platform|player|screens|server|tools|world|tests|bench)/"
status=0
printf '%s\n' "${files[@]}" | xargs -P "$jobs" -n 1 "$tidy" -p "$BUILD_DIR" --quiet --header-filter="$filter" \
  >"$log" 2>&1 || status=$?
# A header's finding shows once per file that includes it: each is listed once.
findings=$(grep -E "^$root/[^:]+:[0-9]+:[0-9]+: (warning|error): " "$log" | sed "s#^$root/##" | sort -u || true)
echo "tidy: $((SECONDS - start)) s"
if [ -n "$findings" ]; then
  echo "$findings"
  echo "tidy: $(echo "$findings" | wc -l) finding(s); the whole output is in $log" >&2
  exit 1
fi
# clang-tidy exits 1 for findings (none of ours here: a system header's is not counted); anything
# else from xargs means a run crashed or could not start.
if [ "$status" -ne 0 ] && [ "$status" -ne 123 ]; then
  echo "tidy: clang-tidy failed (xargs status $status); see $log" >&2
  exit 2
fi
echo "tidy: clean"
