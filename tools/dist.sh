#!/usr/bin/env bash
# Builds the release packages: the Linux and Windows engines, each for baseline x86-64 and for
# x86-64-v3 (AVX2), stripped and statically linked, and writes one zip per platform into dist/,
# named with the version ABOUT reports:
#   dist/korvel-VERSION-linux-x86-64.zip    pbrain-korvel, pbrain-korvel-avx2, README.md, LICENSE
#   dist/korvel-VERSION-windows-x86-64.zip  pbrain-korvel.exe, pbrain-korvel-avx2.exe, README.md, LICENSE
# Usage: tools/dist.sh   (make dist; JOBS sets the build's parallelism)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-2}
builds=build/dist
out=dist
# Gomocup refuses engines larger than this.
size_limit=$((8 * 1024 * 1024))

# build NAME ARCH [CMAKE ARGUMENT...]: one engine binary in build/dist/NAME.
build() {
  local name=$1 arch=$2
  shift 2
  cmake -S . -B "$builds/$name" -G Ninja --no-warn-unused-cli -DCMAKE_BUILD_TYPE=Release -DKORVEL_TESTS=OFF \
    -DKORVEL_BENCHMARKS=OFF -DKORVEL_ARCH="$arch" "$@" >/dev/null
  cmake --build "$builds/$name" -j "$jobs" --target pbrain-korvel
}

# A static Linux binary runs on any distribution, whatever its C++ library.
build linux x86-64 -DCMAKE_EXE_LINKER_FLAGS="-static -s"
build linux-avx2 x86-64-v3 -DCMAKE_EXE_LINKER_FLAGS="-static -s"
# The Windows engine is linked statically by its toolchain build already.
build windows x86-64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_EXE_LINKER_FLAGS=-s
build windows-avx2 x86-64-v3 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_EXE_LINKER_FLAGS=-s

about=$(printf 'ABOUT\nEND\n' | (cd "$builds/linux" && ./pbrain-korvel))
version=$(sed -n 's/.*version="\([^"]*\)".*/\1/p' <<<"$about")
[[ "$version" =~ ^[A-Za-z0-9._-]+$ ]] || { echo "dist: unusable version '$version' from ABOUT" >&2; exit 1; }

# package PLATFORM FILE:NAME...: a flat zip, the way managers expect to unpack an engine.
package() {
  local platform=$1
  shift
  local stage=$builds/package-$platform zip=$out/korvel-$version-$platform-x86-64.zip
  rm -rf "$stage"
  mkdir -p "$stage" "$out"
  local pair file name size
  for pair in "$@"; do
    file=${pair%%:*}
    name=${pair#*:}
    size=$(stat -c %s "$file")
    if [ "$size" -gt "$size_limit" ]; then
      echo "dist: $name is $size bytes, over the 8 MiB limit of tournaments" >&2
      exit 1
    fi
    cp "$file" "$stage/$name"
    echo "$name $size bytes"
  done
  cp README.md LICENSE "$stage/"
  rm -f "$zip"
  (cd "$stage" && zip -q -X "$OLDPWD/$zip" ./*)
  echo "wrote $zip"
}

package linux "$builds/linux/pbrain-korvel:pbrain-korvel" "$builds/linux-avx2/pbrain-korvel:pbrain-korvel-avx2"
package windows "$builds/windows/pbrain-korvel.exe:pbrain-korvel.exe" \
  "$builds/windows-avx2/pbrain-korvel.exe:pbrain-korvel-avx2.exe"
