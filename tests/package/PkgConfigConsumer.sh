#!/usr/bin/env bash
# Builds the library check with a plain compiler command and the flags pkg-config gives for the
# installed brenvo.pc (see InstallMoved.cmake), runs it from outside the prefix, and links a
# program of the widgets library the same way.
#   PkgConfigConsumer.sh PREFIX LIBDIR WORK_DIR SOURCE IMAGE CXX VERSION SHARED(ON|OFF) SANITIZER_FLAGS
# SANITIZER_FLAGS: the compiler's sanitizer options the project was built with (empty for none),
# which a program linked with a sanitized library needs too.
set -euo pipefail
prefix=$1 libdir=$2 work=$3 source=$4 image=$5 cxx=$6 version=$7 shared=$8
read -r -a sanitizer_flags <<<"${9:-}"


fail() {
  echo "FAIL: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work"
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
unset PKG_CONFIG_LIBDIR BRENVO_LIBEXEC_DIR

[ "$(pkg-config --modversion brenvo)" = "$version" ] || fail "version: $(pkg-config --modversion brenvo)"
# The prefix is found from the file's own folder: the installation was moved after it was made.
[ "$(realpath "$(pkg-config --variable=prefix brenvo)")" = "$(realpath "$prefix")" ] ||
  fail "prefix: $(pkg-config --variable=prefix brenvo)"
# Qt Core is part of the interface; zlib and GLib are the shared library's own link, and every
# program's with the static library. libcurl, libarchive and GIO are no link at all (each is opened
# when it is first needed), so a static link needs the dynamic loader's -ldl in their place.
requires=$(pkg-config --print-requires brenvo | tr '\n' ' ')
private=$(pkg-config --print-requires-private brenvo | tr '\n' ' ')
libs=$(pkg-config --libs-only-l brenvo)
static_libs=$(pkg-config --static --libs-only-l brenvo)
if [ "$shared" = ON ]; then
  [ "$requires" = "Qt6Core " ] || fail "Requires: $requires"
  [ "$private" = "zlib glib-2.0 " ] || fail "Requires.private: $private"
  [[ " $libs " != *" -ldl "* ]] || fail "-ldl outside Libs.private: $libs"
else
  [ "$requires" = "Qt6Core zlib glib-2.0 " ] || fail "Requires: $requires"
fi
[[ " $static_libs " == *" -lbrenvo "*"-ldl "* ]] || fail "no -ldl after -lbrenvo in a static link: $static_libs"
for opened in -lcurl -larchive -lgio-2.0 -lgobject-2.0; do
  [[ " $static_libs " != *" $opened "* ]] || fail "$opened in a static link: $static_libs"
done

# shellcheck disable=SC2046  # the flags are words
"$cxx" -std=c++20 -fPIC "${sanitizer_flags[@]}" -o "$work/library-check" "$source" $(pkg-config --cflags --libs brenvo) \
  -Wl,-rpath,"$(pkg-config --variable=libdir brenvo)" || fail "building against brenvo.pc"
output=$("$work/library-check" "$image" "$source") || fail "library-check: $output"
echo "$output"
grep -qxF "hostinfo=$prefix/libexec/brenvo/hostinfo" <<<"$output" || fail "hostinfo not found in the prefix"
processor=$("$prefix/libexec/brenvo/hostinfo" | sed -n 's/^Processor type: //p')
grep -qxF "processor=$processor" <<<"$output" || fail "processor type, not $processor"
grep -qxF "image=160x120 jpeg" <<<"$output" || fail "image properties"
grep -qxF "url=read" <<<"$output" || fail "reading a file:// URL"

printf '%s\n' '#include <tool/Tool+Alert.h>' 'int main() { Tool::alertWithMsg(QString(), QString()); }' \
  >"$work/alert.cpp"
# shellcheck disable=SC2046
"$cxx" -std=c++20 -fPIC "${sanitizer_flags[@]}" -o "$work/alert" "$work/alert.cpp" $(pkg-config --cflags --libs brenvo_widgets) ||
  fail "building against brenvo_widgets.pc"
echo "built against brenvo.pc and brenvo_widgets.pc"
