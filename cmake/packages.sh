#!/usr/bin/env bash
# Installs the Debian packages the project needs, when any is missing.
# Sourced by ./test and ./run.
ZU_PACKAGES=(build-essential cmake ninja-build qt6-base-dev libasio-dev libgtest-dev libgmock-dev
  libbenchmark-dev tftpd-hpa xvfb xauth x11-utils x11-apps fonts-liberation2 fonts-comic-neue
  fonts-wine clang libclang-rt-14-dev clang-format clang-tidy zlib1g-dev
  file libcap2-bin iproute2 lintian xdotool  # the Debian package: cpack, and its check
  ccache mold python3  # the compiler cache, the fast linker, clang-tidy's result cache
  mono-mcs fp-compiler pkgconf  # the developers' kit: the C# and Pascal examples, pkg-config
  cmark)  # the user guide as HTML in the packages (packaging/make-guide.py, also python3)

zu_install_packages() {
  local missing=()
  for p in "${ZU_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then sudo=(sudo); else
      echo "Missing packages and not root: ${missing[*]}" >&2; return 1; fi
  fi
  "${sudo[@]}" apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
