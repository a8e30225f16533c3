# Shared by .ci/run and its stage scripts: install Debian packages that are missing.
# Usage: ensure_packages PACKAGE... (a package counts as present when dpkg knows it installed).
ci_apt_updated=${ci_apt_updated:-0}
ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  export DEBIAN_FRONTEND=noninteractive
  if [ "$ci_apt_updated" != 1 ]; then
    apt-get update -qq
    ci_apt_updated=1
  fi
  apt-get install -y -qq "${missing[@]}" </dev/null
}

# Prints a stage banner with the elapsed time so slow stages show in the CI log.
ci_stage() {
  echo "=== $1 ($(date -u +%H:%M:%S))"
}
