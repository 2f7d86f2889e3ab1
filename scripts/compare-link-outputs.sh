#!/usr/bin/env bash
# Checks that two builds of kylink write the same bytes: every link of the
# end-to-end tests, of the sample program and of the linker benchmark's
# inputs is run by both, and every file either run writes is compared.
#
#   scripts/compare-link-outputs.sh <kylink before> <build folder after>
#
# The build folder must hold bin/kylink, bin/e2e_tests and, for the
# benchmark's inputs, bin/link_bench (configure with -DKY_BENCH=ON). Its
# bin/kylink is swapped for a wrapper while the tests run and put back at
# the end. Exit status 0 when nothing differs.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 <kylink before> <build folder after>" >&2; exit 2; }
before=$(realpath "$1")
build=$(realpath "$2")
top=$(cd "$(dirname "$0")/.." && pwd)
bin="$build/bin"
[ -x "$before" ] && [ -x "$bin/kylink" ] || { echo "no kylink at $before or $bin" >&2; exit 2; }

work=$(mktemp -d /tmp/compare-link-XXXXXX)
after="$work/kylink.after"
cp "$bin/kylink" "$after"
keep=/tmp/compare-link-last
restore() {
  cp "$after" "$bin/kylink"
  rm -rf "$keep"; mkdir -p "$keep"; cp "$work"/report "$work"/*.log "$keep"/ 2>/dev/null || true
  rm -rf "$work"
}
trap restore EXIT

# Time stamps aside: an object's f_timdat (bytes 4 to 7) and the map's
# "Created" line may differ between two runs a second apart.
cat >"$work/same" <<'SAME'
#!/usr/bin/env bash
norm() {
  if [ "$(head -c 2 "$1" | od -An -tx1 | tr -d ' ')" = 3412 ]; then
    { head -c 4 "$1"; printf '\0\0\0\0'; tail -c +9 "$1"; }
  else
    sed -E 's/(Map File - Created ).*$/\1/' "$1"
  fi
}
cmp -s <(norm "$1") <(norm "$2")
SAME
chmod +x "$work/same"

# The wrapper runs the build before, stashes what it wrote, then runs the
# build after on the same request and compares status, output and files.
cat >"$work/kylink" <<WRAP
#!/usr/bin/env bash
dirs=(.)
for a in "\$@"; do d=\$(dirname -- "\$a"); [ -d "\$d" ] && dirs+=("\$d"); done
snap() { find "\${dirs[@]}" -maxdepth 1 -type f -printf '%p\t%T@\t%s\n' 2>/dev/null | sort -u; }
stash=\$(mktemp -d "$work/run-XXXXXX")
snap >"\$stash/pre"
set +e
"$before" "\$@" >"\$stash/out.before" 2>&1; rc1=\$?
snap >"\$stash/mid"
comm -13 "\$stash/pre" "\$stash/mid" | cut -f1 >"\$stash/written.before"
i=0
while read -r f; do cp -- "\$f" "\$stash/file.\$i"; i=\$((i+1)); done <"\$stash/written.before"
# A file only the first run made must be made again by the second.
while read -r f; do grep -qxF -- "\$f" <(cut -f1 "\$stash/pre") || rm -f -- "\$f"; done <"\$stash/written.before"
"$after" "\$@" | tee "\$stash/out.after"; rc2=\${PIPESTATUS[0]}
snap >"\$stash/post"
comm -13 "\$stash/pre" "\$stash/post" | cut -f1 >"\$stash/written.after"
bad=
[ \$rc1 -eq \$rc2 ] || bad="exit status \$rc1 / \$rc2"
cmp -s "\$stash/out.before" "\$stash/out.after" || bad="\$bad; console output"
cmp -s "\$stash/written.before" "\$stash/written.after" || bad="\$bad; the files written"
i=0
while read -r f; do
  [ -f "\$f" ] && "$work/same" "\$f" "\$stash/file.\$i" || bad="\$bad; \$f"
  i=\$((i+1))
done <"\$stash/written.before"
n=\$(wc -l <"\$stash/written.before")
if [ -n "\$bad" ]; then echo "DIFFERS (\$bad): kylink \$*" >>"$work/report"
else echo "same (\$n files): kylink \$*" >>"$work/report"; fi
rm -rf "\$stash"
exit \$rc2
WRAP
chmod +x "$work/kylink"
cp "$work/kylink" "$bin/kylink"

echo "== end-to-end tests"
(cd "$build" && "$bin/e2e_tests" --gtest_brief=1 >"$work/e2e.log" 2>&1) || echo "(some end-to-end tests failed: $work/e2e.log)"
echo "== the sample program"
"$top/examples/demo.sh" "$bin" >/dev/null 2>&1 || echo "(the demo failed)"
cp "$after" "$bin/kylink"

echo "== the linker benchmark's inputs"
if [ -x "$bin/link_bench" ]; then
  for n in 1000 2000; do
    dir="$work/bench$n"; mkdir "$dir"
    "$bin/link_bench" --make "$n" "$dir"
    objs=()
    for ((i = 0; i < n; i++)); do objs+=("o${i}_0.o"); done
    # The same names for both: the map names the output.
    for which in before after; do
      kl=$before; [ $which = after ] && kl=$after
      (cd "$dir" && "$kl" /q /o app.out /m app.map app.lkr "${objs[@]}" app.lib >/dev/null)
      mv "$dir/app.out" "$dir/app.$which.out"; mv "$dir/app.map" "$dir/app.$which.map"
    done
    if "$work/same" "$dir/app.before.out" "$dir/app.after.out" && "$work/same" "$dir/app.before.map" "$dir/app.after.map"; then
      echo "same (2 files): benchmark link of $n objects" >>"$work/report"
    else
      echo "DIFFERS: benchmark link of $n objects" >>"$work/report"
    fi
    rm -rf "$dir"
  done
else
  echo "(no link_bench in $bin)"
fi

same=$(grep -c '^same' "$work/report" || true)
files=$(grep -o '^same ([0-9]*' "$work/report" | grep -o '[0-9]*$' | paste -sd+ | bc)
differs=$(grep -c '^DIFFERS' "$work/report" || true)
grep '^DIFFERS' "$work/report" || true
echo "(the list of links and the test log are kept in $keep)"
echo "$same links compared ($files files written), $differs differ"
[ "$differs" -eq 0 ]
