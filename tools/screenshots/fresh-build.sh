# Sourced by the scripts that draw docs/images, so that no picture comes from code older than
# the tree:
#   zu_require_committed_tree                 the tree has no change outside docs/ that is not
#                                             committed (ZU_PICTURES_FROM_CHANGES=1 allows it)
#   zu_require_fresh_build <build> [target...] the build folder is this tree's, and building
#                                             those targets (default: all) leaves nothing to
#                                             compile or link
# Both print why and fail otherwise. Needs git, and a Ninja build folder for the second.

zu_require_committed_tree() {
  local root changed
  root=$(git rev-parse --show-toplevel) || return 1
  [ "${ZU_PICTURES_FROM_CHANGES:-0}" = 1 ] && return 0
  changed=$(git -C "$root" status --porcelain --untracked-files=no -- . ':!docs')
  if [ -n "$changed" ]; then
    echo "pictures: the tree has changes that are not committed; the pictures would show code" >&2
    echo "that no commit holds (ZU_PICTURES_FROM_CHANGES=1 draws them anyway):" >&2
    echo "$changed" >&2
    return 1
  fi
}

zu_require_fresh_build() {
  local build=$1 root source left
  shift
  root=$(git rev-parse --show-toplevel) || return 1
  source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt" 2>/dev/null)
  if [ -z "$source" ] || [ "$(cd "$source" 2>/dev/null && pwd -P)" != "$(cd "$root" && pwd -P)" ]; then
    echo "pictures: $build is not a build folder of $root (its source: ${source:-none})" >&2
    return 1
  fi
  if ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$build/CMakeCache.txt"; then
    echo "pictures: $build is not a Ninja build folder; cannot tell whether it is current" >&2
    return 1
  fi
  cmake --build "$build" --target "${@:-all}" || return 1
  # A target that copies files on every build (the runtime DLLs) is always left to do;
  # nothing may be left to compile or link.
  left=$(cmake --build "$build" --target "${@:-all}" -- -n 2>&1 | grep -E 'Building|Linking|Automatic MOC' || true)
  if [ -n "$left" ]; then
    echo "pictures: $build is still older than the tree after building it:" >&2
    echo "$left" >&2
    return 1
  fi
  echo "pictures: drawn from $build, commit $(git -C "$root" rev-parse --short HEAD)"
}
