#!/bin/bash
# Installs the build into a scratch prefix whose name holds a space and uses it as a user
# would: the programs from PATH, the man pages from MANPATH; then uninstalls it with the
# README's command and checks that every installed file is gone.
#   check_install.sh <build dir> <scratch dir> <source dir>
# The install runs for the default component so that it writes its own manifest
# (install_manifest_Unspecified.txt) and leaves a user's install_manifest.txt alone.
set -u
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$2" && mkdir -p "$2" || exit 1
build=$(cd "$1" && pwd) scratch=$(cd "$2" && pwd) source=$(cd "$3" && pwd) || exit 1
prefix="$scratch/installed programs"
cmake --install "$build" --prefix "$prefix" --component Unspecified > "$scratch/install.log" 2>&1 \
  || { cat "$scratch/install.log"; echo "FAIL: cmake --install"; exit 1; }
manifest=$build/install_manifest_Unspecified.txt
[[ -s $manifest ]] || fail "no install manifest $manifest"

export PATH=$prefix/bin:$PATH
export MANPATH=$prefix/share/man
cd "$scratch" || exit 1
tools=(zdisasm zreport picconv check bootcopy)
for tool in "${tools[@]}"; do
  where=$(command -v "$tool")
  [[ $where == "$prefix/bin/$tool" ]] || fail "$tool is found as '$where', not in $prefix/bin"
  [[ -f $prefix/share/man/man1/$tool.1 ]] || fail "$tool.1 not installed"
  grep -qx "$prefix/bin/$tool" "$manifest" || fail "$tool is not in the manifest"
  grep -qx "$prefix/share/man/man1/$tool.1" "$manifest" || fail "$tool.1 is not in the manifest"
  # Called by name from PATH, the usage line carries the name as typed.
  "$tool" > out.txt 2> err.txt; status=$?
  [[ $status == 1 ]] || fail "$tool without arguments exits $status, not 1"
  first=$(head -n 1 err.txt)
  [[ $first == "usage: $tool "* ]] || fail "$tool usage line is '$first'"
  [[ -s out.txt ]] && fail "$tool without arguments wrote to standard output"
done

sample=$source/samples/lantern.z5
if [[ -f $sample ]]; then
  zreport "$sample" > out.txt 2> err.txt || fail "zreport $sample exits $?"
  grep -q "^Story file is $sample\$" out.txt || fail "zreport did not report $sample"
  check "$sample" > out.txt 2> err.txt || fail "check $sample exits $?"
  grep -qx "Checksum OK" out.txt || fail "check $sample: $(cat out.txt)"
fi

if command -v man > /dev/null; then
  for tool in "${tools[@]}"; do
    page=$(man -w "$tool" 2> /dev/null)
    [[ $page == "$prefix/share/man/man1/$tool.1"* ]] || fail "man -w $tool gives '$page'"
    MANPAGER=cat MANWIDTH=80 man --warnings "$tool" > page.txt 2> err.txt || fail "man $tool exits $?"
    [[ -s err.txt ]] && fail "man $tool warns: $(cat err.txt)"
    grep -q "^NAME" page.txt || fail "man $tool shows no NAME section"
  done
else
  echo "man is not installed: the MANPATH check is skipped"
fi

# The README's uninstall command, on this install's manifest.
cd "$scratch" || exit 1
mapfile -t installed < "$manifest"
((${#installed[@]} >= 10)) || fail "the manifest lists ${#installed[@]} files, not the five programs and their pages"
xargs -d '\n' rm -- < "$manifest" || fail "the uninstall command exits $?"
for file in "${installed[@]}"; do
  [[ -e $file || -L $file ]] && fail "$file is still there after the uninstall"
done

if ((failures)); then
  echo "$failures failures"
  exit 1
fi
echo "installed programs and man pages work from PATH and MANPATH"
