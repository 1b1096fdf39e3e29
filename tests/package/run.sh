#!/usr/bin/env bash
# The Debian package, as a plugin repository's CI would use it: built with cpack from a build
# folder, unpacked with dpkg-deb into a fresh folder, and run from the unpacked files alone.
#
# Checks that:
#   - the package holds the executable, the renderer, the annotations, the schema, the example
#     plugins and PLUGINS.md where the install rules put them (cmake/package.cmake), and the
#     same files as `cmake --install` puts under a prefix;
#   - its Depends names the Debian package of every shared library the unpacked files link
#     directly, and that every library they load, directly or not, comes from a package that
#     installing those brings in; and that it names the package of the font the painter opens;
#   - the unpacked larkbench runs the unpacked hello.lua and prints what the example_hello
#     command-line case expects;
#   - --png draws with the unpacked renderer (lib/larkbench/ beside bin/), not the build tree's.
#
# Usage: run.sh BUILD_DIR SOURCE_DIR (BUILD_DIR has larkbench and larkbench-render.so built).
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
bad() {
  echo "package: $*" >&2
  fail=1
}

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log" >&2
  echo "package: cpack failed" >&2
  exit 1
fi
debs=("$tmp"/pkg/larkbench_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "package: cpack made no single larkbench_*.deb: ${debs[*]}" >&2
  exit 1
fi
deb=${debs[0]}
root=$tmp/root
dpkg-deb -x "$deb" "$root"
echo "package: $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
echo "package: Depends: $depends"

# --- What it holds.
for f in usr/bin/larkbench usr/lib/larkbench/larkbench-render.so \
  usr/share/larkbench/types/skylark.lua usr/share/larkbench/larkbench.schema.json \
  usr/share/larkbench/examples/plugins/hello.lua usr/share/larkbench/examples/scenarios/hello.lua \
  usr/share/larkbench/examples/tests/hello_test.lua usr/share/larkbench/types-scenario/scenario.lua \
  usr/share/larkbench/types-test/larkbench_test.lua usr/share/doc/larkbench/PLUGINS.md; do
  [ -f "$root/$f" ] || bad "the package has no /$f"
done
cmp -s "$root/usr/share/larkbench/larkbench.schema.json" "$src/docs/larkbench.schema.json" ||
  bad "/usr/share/larkbench/larkbench.schema.json is not docs/larkbench.schema.json"

# cmake --install puts the same tree under a prefix.
cmake --install "$build" --prefix "$tmp/prefix" >/dev/null
if ! diff <(cd "$root/usr" && find . ! -type d | sort) <(cd "$tmp/prefix" && find . ! -type d | sort) >&2; then
  bad "cmake --install and the package hold other files (< the package, > cmake --install)"
fi

# --- Depends.
# The package names of a Depends field, alternatives included, versions and architectures left out.
names() { tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/:.*//; s/[[:space:]]//g' | sed '/^$/d' | sort -u; }
named=$(printf '%s\n' "$depends" | names)
# What installing the named packages brings in: the closure of their Depends and Pre-Depends, as
# the packages installed on this machine declare them.
closure=$named
todo=$named
while [ -n "$todo" ]; do
  next=""
  for p in $todo; do
    for q in $(dpkg-query -W -f='${Depends},${Pre-Depends}\n' "$p" 2>/dev/null | names); do
      if ! grep -qxF "$q" <<<"$closure"; then
        closure=$(printf '%s\n%s\n' "$closure" "$q")
        next="$next $q"
      fi
    done
  done
  todo=$next
done
# The package that holds a file, seen by ldd under one name and known to dpkg under another: the
# path itself, its target, and either with /usr put in front or taken away (merged /usr).
owner() {
  local p c
  for p in "$1" "$(readlink -f "$1")"; do
    for c in "$p" "/usr$p" "${p#/usr}"; do
      if o=$(dpkg-query -S "$c" 2>/dev/null); then
        echo "${o%%:*}" | head -n 1 | sed "s/,.*//"
        return 0
      fi
    done
  done
  return 1
}
while IFS= read -r -d '' f; do
  file -b "$f" | grep -q '^ELF' || continue
  rel=${f#"$root"}
  needed=$(objdump -p "$f" | awk '$1 == "NEEDED" { print $2 }')
  ldd "$f" >"$tmp/ldd" 2>&1 || { cat "$tmp/ldd" >&2; bad "ldd failed on $rel"; continue; }
  while read -r lib arrow path _; do
    case $lib in linux-vdso.so.*) continue ;; esac
    if [ "$arrow" != "=>" ]; then path=$lib; fi  # the dynamic loader: "path (address)"
    if [ "$path" = "not" ]; then
      bad "$rel links $lib, which is not found"
      continue
    fi
    case $path in "$root"/* | "$build"/* | "$src"/*)
      bad "$rel loads $path from the package, the build or the source tree"
      continue ;;
    esac
    if ! pkg=$(owner "$path"); then
      bad "$rel links $path, which no Debian package holds"
      continue
    fi
    if grep -qxF "$(basename "$lib")" <<<"$needed"; then
      grep -qxF "$pkg" <<<"$named" || bad "$rel links $lib (of $pkg), which Depends does not name"
    else
      grep -qxF "$pkg" <<<"$closure" ||
        bad "$rel loads $lib (of $pkg), which the packages of Depends do not bring in"
    fi
  done <"$tmp/ldd"
done < <(find "$root" -type f -print0)
font=$(strings "$root/usr/lib/larkbench/larkbench-render.so" | grep -m1 -E '^/usr/share/fonts/.*\.ttf$' || true)
if [ -z "$font" ]; then
  bad "no font path found in the renderer"
elif ! pkg=$(owner "$font"); then
  bad "the font $font of the renderer is in no installed Debian package"
else
  grep -qxF "$pkg" <<<"$named" || bad "the renderer opens $font (of $pkg), which Depends does not name"
fi

# --- Runs from the unpacked files alone, in a folder of their own, with a bare environment.
run=$tmp/run
mkdir "$run"
lb=$root/usr/bin/larkbench
examples=$root/usr/share/larkbench/examples/plugins
# As the command-line cases compare it: tick timings out, and the slow-pass lines a busy machine
# can print dropped.
normalise() { sed -E -e 's/^tick ([0-9]+) \([0-9.]+ms,/tick \1 (_ms,/' -e '/^· plugins: a pass took /d'; }
after_header() { sed -n '/^hello.lua — Hello$/,$p'; }
status=0
(cd "$run" && env -i PATH=/usr/bin:/bin "$lb" "$examples/hello.lua" >out 2>err) || status=$?
if [ "$status" -ne 0 ] || [ -s "$run/err" ]; then
  bad "the unpacked larkbench ran hello.lua with status $status: $(cat "$run/err")"
elif ! diff -u <(after_header <"$src/tests/cli/example_hello/stdout") \
  <(normalise <"$run/out" | after_header) >&2; then
  bad "the unpacked larkbench printed other than tests/cli/example_hello expects"
fi

status=0
(cd "$run" && env -i PATH=/usr/bin:/bin LD_DEBUG=files "$lb" --quiet --png hello.png \
  "$examples/hello.lua" >out 2>err) || status=$?
if [ "$status" -ne 0 ]; then
  bad "--png with the unpacked renderer ended with status $status: $(grep -v '^ *[0-9]*:' "$run/err")"
else
  grep -qF "file=$root/usr/lib/larkbench/larkbench-render.so " "$run/err" ||
    bad "--png did not load the unpacked lib/larkbench/larkbench-render.so"
  # A PNG of 2560 x 1600: its signature, then the IHDR chunk's width and height.
  head=$(od -An -tx1 -N24 "$run/hello.png" | tr -d ' \n')
  [ "$head" = "89504e470d0a1a0a0000000d4948445200000a0000000640" ] ||
    bad "--png wrote no 2560 x 1600 PNG (its first bytes: $head)"
fi

# An example plugin's tests, run by the unpacked larkbench test on the unpacked examples.
status=0
(cd "$run" && env -i PATH=/usr/bin:/bin "$lb" test "$root/usr/share/larkbench/examples/tests/hello_test.lua" \
  >out 2>err) || status=$?
if [ "$status" -ne 0 ] || [ -s "$run/err" ] || ! grep -qE '^[0-9]+ passed, 0 failed$' "$run/out"; then
  bad "the unpacked larkbench test ran hello_test.lua with status $status: $(cat "$run/out" "$run/err")"
fi

if [ "$fail" -ne 0 ]; then exit 1; fi
echo "package: ok ($(dpkg-deb -c "$deb" | grep -vc '/$') files)"
