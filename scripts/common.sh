# Shared by scripts/run and scripts/test: install what is missing, then
# configure and build into build/ with Ninja.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${QD_BUILD_DIR:-$ROOT/build}"

qd_build() {
  "$ROOT/scripts/install-deps"
  if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${QD_BUILD_TYPE:-RelWithDebInfo}"
  fi
  cmake --build "$BUILD_DIR" --parallel "${QD_JOBS:-$(nproc)}"
}
