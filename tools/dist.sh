#!/usr/bin/env bash
# Builds the release packages: the Linux and Windows engines, each for baseline x86-64 and for
# x86-64-v3 (AVX2), optimised for tournaments, stripped and statically linked, and writes one zip
# per platform into dist/, named with the version ABOUT reports:
#   dist/korvel-VERSION-linux-x86-64.zip    pbrain-korvel, pbrain-korvel-avx2, pbrain-korvel-learned,
#                                           pbrain-korvel-learned-avx2, README.md, LICENSE
#   dist/korvel-VERSION-windows-x86-64.zip  the same engines as .exe files, README.md, LICENSE
# The -learned engines start with the learned evaluation in force, for managers that can pass
# neither INFO evaluation nor command-line words; everything else about them is the default build.
# Usage: tools/dist.sh   (make dist; JOBS sets the build's parallelism)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-2}
builds=build/dist
out=dist
# Gomocup refuses engines larger than this.
size_limit=$((8 * 1024 * 1024))

# The tournament builds: on Linux profile-guided and link-time optimised (make release), on Windows
# link-time optimised (make windows-release). A static Linux binary runs on any distribution,
# whatever its C++ library; the Windows engine is linked statically by its toolchain file already.
# An AVX2 profile can only be trained on a processor with AVX2; elsewhere that Linux build is
# link-time optimised only.
# A third argument DEFAULT builds the engine with that default evaluation (the CMake option
# KORVEL_DEFAULT_EVALUATION; the training run of a profile-guided build then profiles that
# evaluation).
linux_flags="-DCMAKE_EXE_LINKER_FLAGS=-static -s"
make_linux_flags="'$linux_flags'"  # make hands CMAKE_FLAGS to the shell: keep it one word
evaluation_flags() {  # [DEFAULT]
  [ -z "${1:-}" ] || echo "-DKORVEL_DEFAULT_EVALUATION=$1"
}
release_linux() {  # NAME ARCH [DEFAULT]
  local evaluation
  evaluation=$(evaluation_flags "${3:-}")
  if [ "$2" = x86-64 ] || grep -qw avx2 /proc/cpuinfo; then
    make --no-print-directory release JOBS="$jobs" KORVEL_ARCH="$2" RELEASE_DIR="$builds/$1" \
      PGO_TRAIN_DIR="$builds/$1-train" CMAKE_FLAGS="$make_linux_flags $evaluation"
  else
    cmake -S . -B "$builds/$1" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL_TESTS=OFF -DKORVEL_BENCHMARKS=OFF \
      -DKORVEL_ARCH="$2" -DKORVEL_LTO=ON "$linux_flags" ${evaluation:+"$evaluation"} >/dev/null
    cmake --build "$builds/$1" -j "$jobs" --target pbrain-korvel
  fi
}
release_windows() {  # NAME ARCH [DEFAULT]
  make --no-print-directory windows-release JOBS="$jobs" KORVEL_ARCH="$2" WINDOWS_RELEASE_DIR="$builds/$1" \
    CMAKE_FLAGS="-DCMAKE_EXE_LINKER_FLAGS=-s $(evaluation_flags "${3:-}")"
}

release_linux linux x86-64
release_linux linux-avx2 x86-64-v3
release_linux linux-learned x86-64 learned
release_linux linux-learned-avx2 x86-64-v3 learned
release_windows windows x86-64
release_windows windows-avx2 x86-64-v3
release_windows windows-learned x86-64 learned
release_windows windows-learned-avx2 x86-64-v3 learned

# The two defaults must not be mixed up: only the -learned engine reports the learned evaluation.
shows_learned() {  # BUILD
  printf 'YXSHOWINFO\nEND\n' | (cd "$builds/$1" && ./pbrain-korvel) | grep -qx 'MESSAGE INFO EVALUATION learned'
}
if shows_learned linux || ! shows_learned linux-learned; then
  echo "dist: the default and the -learned engine do not start with the evaluations they are named for" >&2
  exit 1
fi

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

package linux "$builds/linux/pbrain-korvel:pbrain-korvel" "$builds/linux-avx2/pbrain-korvel:pbrain-korvel-avx2" \
  "$builds/linux-learned/pbrain-korvel:pbrain-korvel-learned" \
  "$builds/linux-learned-avx2/pbrain-korvel:pbrain-korvel-learned-avx2"
package windows "$builds/windows/pbrain-korvel.exe:pbrain-korvel.exe" \
  "$builds/windows-avx2/pbrain-korvel.exe:pbrain-korvel-avx2.exe" \
  "$builds/windows-learned/pbrain-korvel.exe:pbrain-korvel-learned.exe" \
  "$builds/windows-learned-avx2/pbrain-korvel.exe:pbrain-korvel-learned-avx2.exe"
