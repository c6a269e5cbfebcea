#!/usr/bin/env bash
# Formats the project's own C++ with the tree's .clang-format (clang-format 14).
#   scripts/format.sh           rewrites the files in place
#   scripts/format.sh --check   changes nothing; lists the files that are not formatted
#                               and exits with 1 if there are any
# Only files git tracks under source/, tests/, benchmarks/, fuzz/ and tools/ are touched:
# resources/ and generated code (in the build folders) stay as they are.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

check=false
case "${1:-}" in
    "") ;;
    --check) check=true ;;
    *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

clang_format="${CLANG_FORMAT:-clang-format}"
if ! command -v "$clang_format" > /dev/null; then
    echo "$clang_format not found (apt-get install clang-format)" >&2
    exit 2
fi

mapfile -t files < <(git ls-files -- source tests benchmarks fuzz tools \
    | grep -E '\.(c|cc|cpp|h|hpp)$')

if ! $check; then
    printf '%s\0' "${files[@]}" | xargs -0 -r "$clang_format" -i --style=file
    exit 0
fi

# One clang-format process for every file: starting it costs more than checking a file.
if ! report="$(printf '%s\0' "${files[@]}" | xargs -0 -r "$clang_format" --style=file --dry-run -Werror 2>&1)"; then
    unformatted="$(sed -n -E 's/^(.*):[0-9]+:[0-9]+: (error|warning): code should be clang-formatted.*/\1/p' <<< "$report" | sort -u)"
    if [ -z "$unformatted" ]; then
        echo "$report" >&2
    else
        echo "$unformatted"
    fi
    exit 1
fi
