#!/usr/bin/env bash
# The zip users unpack: one folder named after the zip holding exactly the two programs, the
# help file and the licence (the files themselves, as the sources have them), and programs that
# need nothing beside them: neither imports a DLL of the C++ library, GCC's runtime or winpthread,
# which a PC without mingw-w64 does not have.
#   windows_zip_test.sh ZIP CMAKE OBJDUMP
set -uo pipefail
src=${NT_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
zip=${1:?usage: windows_zip_test.sh ZIP CMAKE OBJDUMP}
cmake=${2:?}
objdump=${3:?}

[[ -f "$zip" ]] || { echo "FAIL: $zip is not there (the Windows build makes it)"; exit 1; }
work=$(mktemp -d /tmp/nt-win-zip.XXXXXX)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

folder=$(basename "$zip" .zip)
"$cmake" -E tar tf "$zip" >"$work/list" || { echo "FAIL: the zip cannot be listed"; exit 1; }
# The folder's own entry aside, the files in the order of their names.
grep -vx "$folder/" "$work/list" | LC_ALL=C sort >"$work/files"
printf '%s\n' "$folder/LICENSE.txt" "$folder/nalder-tarvex-cli.exe" "$folder/nalder-tarvex.exe" \
    "$folder/nalder-tarvexReadme.txt" | LC_ALL=C sort >"$work/expected"
diff -u "$work/expected" "$work/files" >"$work/diff" ||
    fail "the zip holds other files than the programs, the help file and the licence: $(cat "$work/diff")"

mkdir "$work/unpacked"
(cd "$work/unpacked" && "$cmake" -E tar xf "$zip") || { echo "FAIL: the zip cannot be unpacked"; exit 1; }
cmp -s "$work/unpacked/$folder/LICENSE.txt" "$src/LICENSE" ||
    fail "LICENSE.txt is not the licence"
cmp -s "$work/unpacked/$folder/nalder-tarvexReadme.txt" "$src/res/nalder-tarvexReadme.txt" ||
    fail "nalder-tarvexReadme.txt is not the help file"

for program in nalder-tarvex.exe nalder-tarvex-cli.exe; do
    file=$work/unpacked/$folder/$program
    [[ -f "$file" ]] || continue  # named above already
    "$objdump" -p "$file" >"$work/headers" 2>&1 || { fail "$program: objdump cannot read it"; continue; }
    dlls=$(sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p' "$work/headers")
    # Every program imports the system's kernel32.dll: no such line, nothing was read.
    grep -qix 'kernel32.dll' <<<"$dlls" || fail "$program: no import of KERNEL32.dll read: $dlls"
    runtime=$(grep -iE '^(libstdc\+\+|libgcc|libwinpthread)' <<<"$dlls" | tr '\n' ' ')
    [[ -z "$runtime" ]] || fail "$program imports the compiler's runtime: $runtime"
    echo "$program imports: $(tr '\n' ' ' <<<"$dlls")"
done

if ((failures > 0)); then
    echo "$failures failure(s)"
    exit 1
fi
echo "PASS"
