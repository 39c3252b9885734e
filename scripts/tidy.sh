#!/usr/bin/env bash
# Runs clang-tidy (checks in .clang-tidy) over our sources, with the compile commands of build/
# (run scripts/build.sh first). Which files:
#   scripts/tidy.sh                 the .cpp files changed since the branch left main (committed or not)
#   scripts/tidy.sh --all           every .cpp of net/, platform/ (but the desktop backend) and server/
#   scripts/tidy.sh FILE...         the files given
# Exits non-zero when clang-tidy reports a warning.
set -euo pipefail
cd "$(dirname "$0")/.."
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
if [ "${1:-}" = "--all" ]; then
  while IFS= read -r f; do files+=("$f"); done < <(git ls-files 'net/*.cpp' 'platform/*.cpp' 'server/*.cpp' | grep -v '^platform/desktop/')
elif [ $# -gt 0 ]; then
  files=("$@")
else
  base=$(git merge-base HEAD main 2>/dev/null || git rev-parse HEAD)
  while IFS= read -r f; do
    [ -f "$f" ] && files+=("$f")
  done < <( { git diff --name-only "$base"; git ls-files --others --exclude-standard; } | grep -E '\.cpp$' \
            | grep -Ev '^(tests|bench|fuzz|tools)/' | sort -u)
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "tidy: no files to check"
  exit 0
fi

echo "tidy: ${#files[@]} file(s)"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
printf '%s\n' "${files[@]}" | xargs -P "${SHOREWILD_JOBS:-$(nproc)}" -n 4 "$tidy" -p "$BUILD_DIR" --quiet \
  >"$log" 2>/dev/null || true
# A header's finding shows once per file that includes it: each is listed once.
findings=$(grep -E ': (warning|error): ' "$log" | sort -u || true)
if [ -n "$findings" ]; then
  echo "$findings"
  echo "tidy: $(echo "$findings" | wc -l) finding(s)" >&2
  exit 1
fi
echo "tidy: clean"
