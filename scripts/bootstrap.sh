#!/usr/bin/env bash
# Installs the Debian packages larkbench needs to build and test, checking each one and
# installing only what is missing, so it is quick on a machine that already has them.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libluajit-5.1-dev libre2-dev zlib1g-dev nlohmann-json3-dev libutf8proc-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev fonts-dejavu-core
  time python3-jsonschema
  dpkg-dev file  # the Debian package: cpack finds its ELF files with file, asks dpkg-shlibdeps what they link
  luajit  # the bare interpreter bench/cli_ratios.sh measures larkbench against
  clang libclang-rt-dev  # the fuzz build: clang, its libFuzzer and sanitizer runtimes
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "bootstrap: installing ${missing[*]}" >&2
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
