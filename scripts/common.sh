# Shared by scripts/run and scripts/test: install what is missing, then
# configure and build into build/ with Ninja.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${QD_BUILD_DIR:-$ROOT/build}"

# The compiler cache lives outside the clone; paths below the clone's parent
# are rewritten relative, so a fresh clone in another folder reuses it.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$ROOT")}"
# A cache of its own, large enough for a few builds: one build stores about
# 1 GB, its precompiled headers some 25 MB each; at the default 5 GB shared
# with other work, a cleanup could drop a precompiled header, and then every
# file using it missed.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quorel-devis/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
export CCACHE_NOHASHDIR=1
# A cache hit hashes every header it depends on, the precompiled ones too
# (hundreds of MB): remembering each file's hash by inode makes a hit cheap.
export CCACHE_INODECACHE="${CCACHE_INODECACHE:-1}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

# Compiled resources carry their files' modification times, which every clone
# resets: the last commit's time instead keeps them the same in every clone.
if [ -z "${QT_RCC_SOURCE_DATE_OVERRIDE:-}" ]; then
  if QT_RCC_SOURCE_DATE_OVERRIDE="$(git -C "$ROOT" log -1 --format=%ct 2>/dev/null)"; then
    export QT_RCC_SOURCE_DATE_OVERRIDE
  else
    unset QT_RCC_SOURCE_DATE_OVERRIDE
  fi
fi

# qd_build [TARGET...]: builds the targets named (with what they depend on),
# or everything.
qd_build() {
  "$ROOT/scripts/install-deps"
  if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${QD_BUILD_TYPE:-RelWithDebInfo}"
  fi
  local targets=()
  if (($#)); then targets=(--target "$@"); fi
  cmake --build "$BUILD_DIR" --parallel "${QD_JOBS:-$(nproc)}" "${targets[@]}"
}
