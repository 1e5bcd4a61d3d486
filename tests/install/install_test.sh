#!/usr/bin/env bash
# Installs the build into a scratch root (cmake --install with DESTDIR, as the package is made)
# and uses the installed tree the way a user's machine does: the installed veldar-cli on the
# installed example survey, with the interpolation loading the installed libzebutil; the
# installed veldar; the launcher, metainfo, MIME type, manuals and completion.
#   install_test.sh BUILD_DIR LIBDIR
set -uo pipefail
build=$1
libdir=$2
scratch=$(mktemp -d)
[ -n "${KEEP:-}" ] || trap 'rm -rf "$scratch"' EXIT
failures=0
passes=0
check() {  # check "what" command...
  local what=$1
  shift
  if "$@"; then
    passes=$((passes + 1))
  else
    echo "FAILED: $what"
    failures=$((failures + 1))
  fi
}
contains() { grep -qF -- "$2" <<<"$1"; }

DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; echo "FAILED: cmake --install"; exit 1; }
usr="$scratch/root/usr"
lib="$usr/$libdir"
version=$(sed -n 's/^Version: //p' "$lib/pkgconfig/zebutil.pc")

# The layout.
for f in bin/veldar bin/veldar-cli "$libdir/libzebutil.so.${version%%.*}" "$libdir/libzebutil.so" \
         include/zebutil/zebutil_splines.h "$libdir/cmake/zebutil/zebutilConfig.cmake" \
         "$libdir/cmake/zebutil/zebutilConfigVersion.cmake" "$libdir/cmake/zebutil/zebutilTargets.cmake" \
         "$libdir/veldar/libveldar_sqlite.so" share/applications/veldar.desktop \
         share/icons/hicolor/scalable/apps/veldar.svg share/icons/hicolor/48x48/apps/veldar.png \
         share/icons/hicolor/256x256/apps/veldar.png share/metainfo/org.veldar.Veldar.metainfo.xml \
         share/mime/packages/veldar.xml share/man/man1/veldar.1.gz share/man/man1/veldar-cli.1.gz \
         share/bash-completion/completions/veldar-cli share/doc/veldar/README.md \
         share/doc/veldar/copyright share/doc/veldar/examples/survey.emh \
         share/doc/veldar/examples/line_10000n.raw; do
  check "installed $f" test -e "$usr/$f"
done
soname=$(readelf -d "$lib/libzebutil.so.$version" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
check "SONAME libzebutil.so.${version%%.*} (was '$soname')" test "$soname" = "libzebutil.so.${version%%.*}"
check "zebutilConfigVersion has $version" grep -q "PACKAGE_VERSION \"$version\"" \
  "$lib/cmake/zebutil/zebutilConfigVersion.cmake"
check "the metainfo's release is $version" \
  grep -q "<release version=\"$version\"" "$usr/share/metainfo/org.veldar.Veldar.metainfo.xml"
check "the manual pages are of Veldar $version" \
  grep -q "\"Veldar $version\"" <(gzip -dc "$usr/share/man/man1/veldar.1.gz")
for p in veldar veldar-cli; do
  runpath=$(readelf -d "$usr/bin/$p" | sed -n 's/.*R.*PATH.*\[\(.*\)\]/\1/p')
  check "$p RUNPATH \$ORIGIN/../$libdir (was '$runpath')" test "$runpath" = "\$ORIGIN/../$libdir"
done

# The installed programs, with nothing of the build tree on their search paths.
unset LD_LIBRARY_PATH
cli="$usr/bin/veldar-cli"
examples="$usr/share/doc/veldar/examples"
work="$scratch/work"
mkdir -p "$work" && cd "$work" || exit 1
out=$("$cli" --version)
check "veldar-cli --version is $version (was '$out')" contains "$out" "veldar-cli Version $version "
out=$("$cli" create demo.mdb --header "$examples/survey.emh" 2>&1)
check "create: $out" test -f demo.mdb
out=$("$cli" import demo.mdb "$examples/line_10000n.raw" --auto-map 2>&1)
check "import: $out" contains "$out" "Finished importing data"
out=$("$cli" stats demo.mdb Z_16Hz 2>&1)
check "stats of the imported channel: $out" contains "$out" "10000N"
# The interpolation loads libzebutil at run time: the loader must take the installed copy. The
# 16 Hz windows are moved so that the 4 Hz decays are resampled through the library's splines.
out=$("$cli" query demo.mdb "UPDATE [Receiver Delay Times] SET Z_16Hz_WindowDelay = Z_16Hz_WindowDelay * 1.5" 2>&1)
check "16 Hz windows moved: $out" contains "$out" "rows affected"
LD_DEBUG=libs "$cli" interpolate demo.mdb --origin Z_4Hz --target Z_16Hz --method log \
  >"$scratch/interpolate.out" 2>"$scratch/interpolate.err"
status=$?
check "interpolate resampled (status $status): $(tail -3 "$scratch/interpolate.out")" \
  grep -q "interpolated readings of Z_4Hz stored under Z_16Hz (resampled)" "$scratch/interpolate.out"
loaded=$(sed -n 's/.*calling init: \([^ ]*libzebutil[^ ]*\).*/\1/p' "$scratch/interpolate.err" | head -1)
check "interpolate loaded the installed libzebutil (loaded: '$loaded')" \
  test -n "$loaded" -a "$(realpath -m "$loaded")" = "$(realpath "$lib/libzebutil.so.$version")"

# Programs that are not ours load the installed libraries: a sanitizer build's libraries need
# its runtime loaded first.
preload=""
if readelf -d "$lib/libzebutil.so.$version" | grep -q 'libasan'; then
  preload=$(gcc -print-file-name=libasan.so)
fi
# The sqlite3 shell with the installed extension: the survey's collation is there.
out=$(LD_PRELOAD="$preload" sqlite3 demo.mdb -cmd ".load $lib/veldar/libveldar_sqlite" \
      "SELECT COUNT(*) FROM [Line List Table]" 2>&1)
check "sqlite3 with the installed extension: $out" test "$out" = "1"

# Another program builds on the installed libzebutil, through its CMake package and through
# pkg-config: the parabola through (0,0), (1,1), (2,4) at 1.5.
consumer="$scratch/consumer"
mkdir -p "$consumer"
cat >"$consumer/main.c" <<'C'
#include <stdio.h>
#include <zebutil/zebutil_splines.h>
int main(void) {
  const int n = 3, end = 0;
  const double tau[3] = {0.0, 1.0, 2.0}, x = 1.5;
  double c[12] = {0.0, 0, 0, 0, 1.0, 0, 0, 0, 4.0, 0, 0, 0};
  CUBSPL(&n, tau, c, &end, &end);
  printf("%.4f\n", CUBVAL(&n, tau, c, &x));
  return 0;
}
C
cat >"$consumer/CMakeLists.txt" <<'C'
cmake_minimum_required(VERSION 3.25)
project(consumer C)
find_package(zebutil 3 REQUIRED)
add_executable(spline main.c)
target_link_libraries(spline PRIVATE zebutil::zebutil)
C
cmake -S "$consumer" -B "$consumer/build" -DCMAKE_PREFIX_PATH="$usr" >"$scratch/consumer.log" 2>&1 &&
  cmake --build "$consumer/build" >>"$scratch/consumer.log" 2>&1
out=$(LD_PRELOAD="$preload" "$consumer/build/spline" 2>&1)
check "find_package(zebutil) consumer: $out $(tail -5 "$scratch/consumer.log")" test "$out" = "2.2500"
flags=$(PKG_CONFIG_PATH="$lib/pkgconfig" pkg-config --cflags --libs zebutil)
# shellcheck disable=SC2086  # the flags are words
gcc "$consumer/main.c" $flags -Wl,-rpath,"$lib" -o "$consumer/spline-pc" 2>"$scratch/pc.log"
out=$(LD_PRELOAD="$preload" "$consumer/spline-pc" 2>&1)
check "pkg-config zebutil consumer ($flags): $out $(cat "$scratch/pc.log")" test "$out" = "2.2500"

# The user guide's commands, in order, with the installed programs and examples; and its
# pictures are installed beside it.
guide="$usr/share/doc/veldar/user-guide.md"
commands_of_guide=$(awk '/^```sh$/ { on = 1; next } /^```$/ { on = 0 } on' "$guide" |
  sed "s|^ex=/usr/share/doc/veldar/examples|ex=$examples|")
mkdir -p "$scratch/guide"
(cd "$scratch/guide" && PATH="$usr/bin:$PATH" bash -euo pipefail -c "$commands_of_guide") \
  </dev/null >"$scratch/guide.log" 2>&1
check "the user guide's commands run: $(tail -5 "$scratch/guide.log")" test $? -eq 0
check "the user guide's commands were found" contains "$commands_of_guide" "veldar-cli create day1.mdb"
# So do the examples of veldar-cli(1).
commands_of_page=$(gzip -dc "$usr/share/man/man1/veldar-cli.1.gz" | sed -n '/^\.SH EXAMPLES/,/^\.SH/p' |
  sed -n 's/^  \(ex=\|veldar\\-cli \|mkdir \)/\1/p' | sed 's/\\-/-/g; s/\\e/\\/g' |
  sed "s|^ex=/usr/share/doc/veldar/examples|ex=$examples|")
mkdir -p "$scratch/page"
(cd "$scratch/page" && PATH="$usr/bin:$PATH" bash -euo pipefail -c "$commands_of_page") \
  </dev/null >"$scratch/page.log" 2>&1
check "the examples of veldar-cli(1) run: $(tail -5 "$scratch/page.log")" test $? -eq 0
check "the examples of veldar-cli(1) were found" contains "$commands_of_page" "veldar-cli create demo.mdb"
# Its pictures are docs/guide/*.png, named relative to the guide.
pictures=$(grep -o '](guide/[a-z0-9-]*\.png)' "$guide" | tr -d '()]')
check "the user guide names its pictures" test -n "$pictures"
for picture in $pictures; do
  check "the user guide's picture $picture" test -f "$usr/share/doc/veldar/$picture"
done

# The installed desktop program.
app="$usr/bin/veldar"
out=$(QT_QPA_PLATFORM=offscreen "$app" --version)
check "veldar --version is $version (was '$out')" contains "$out" "veldar Version $version "
# A short start with the survey to open (the launcher's %f), in a scratch home.
home="$scratch/home"
mkdir -p "$home"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_STATE_HOME="$home/.local/state" \
  XDG_DATA_HOME="$home/.local/share" QT_QPA_PLATFORM=offscreen "$app" "$work/demo.mdb" \
  >"$scratch/veldar.out" 2>&1 &
pid=$!
opened=no
for _ in $(seq 1 240); do
  # Opening takes the backup copy beside the survey.
  if [ -e "$work/demo.bak" ]; then opened=yes; break; fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
done
sleep 1
alive=no
kill -0 "$pid" 2>/dev/null && alive=yes
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
check "veldar ran: $(tail -5 "$scratch/veldar.out")" test "$alive" = yes
check "veldar demo.mdb opened the survey (its backup copy was taken)" test "$opened" = yes

# Launcher and metainfo validated, MIME type recognised.
check "desktop-file-validate" desktop-file-validate "$usr/share/applications/veldar.desktop"
out=$(appstreamcli validate --no-net "$usr/share/metainfo/org.veldar.Veldar.metainfo.xml" 2>&1)
check "appstreamcli validate: $out" test $? -eq 0
mime="$scratch/xdg/mime"
mkdir -p "$mime/packages"
cp "$usr/share/mime/packages/veldar.xml" "$mime/packages/"
update-mime-database "$mime" >/dev/null 2>&1
type_of() {
  XDG_DATA_DIRS="$scratch/xdg:/usr/share" gio info -a standard::content-type "$1" |
    sed -n 's/.*content-type: //p'
}
check "a survey database is application/x-veldar-survey (was '$(type_of demo.mdb)')" \
  test "$(type_of demo.mdb)" = application/x-veldar-survey
printf '\000\001\000\000Standard Jet DB\000' >access.mdb
check "an Access .mdb stays Access (was '$(type_of access.mdb)')" \
  test "$(type_of access.mdb)" != application/x-veldar-survey

# Manual pages: every command of veldar-cli --help has its section; man reads them cleanly.
commands=$("$cli" --help | sed -n '/^commands:/,/^$/p' | sed -n 's/^  \([a-z][a-z0-9-]*\).*/\1/p')
page=$(gzip -dc "$usr/share/man/man1/veldar-cli.1.gz")
for c in $commands; do
  check "veldar-cli(1) has the command $c" contains "$page" ".SS ${c//-/\\-}"
done
for p in veldar veldar-cli; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$usr/share/man/man1/$p.1.gz" 2>&1 >/dev/null)
  check "man $p without warnings: $warnings" test -z "$warnings"
done

# Bash completion: every command, and a command's options.
completion="$usr/share/bash-completion/completions/veldar-cli"
complete_words() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _veldar_cli
           printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
}
words=$(complete_words veldar-cli "")
for c in $commands; do
  check "completion offers $c" grep -qx -- "$c" <<<"$words"
done
check "completion of import --auto" test "$(complete_words veldar-cli import demo.mdb --auto)" = "--auto-map"
check "completion of an option's value" \
  test "$(complete_words veldar-cli import demo.mdb --replace c)" = "cancel"
check "completion of output's format" test "$(complete_words veldar-cli output x)" = "xyz"

echo "$passes passed, $failures failed"
test "$failures" -eq 0
