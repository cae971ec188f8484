#!/usr/bin/env bash
# Builds the Windows program (scripts/build-windows.sh), checks the 32-bit program file
# (format, imports, resources), and runs the tests under Wine: the toolkit core's, the
# program on real Win32 windows, and the end-to-end run with real X input.
#
# Where this machine runs 32-bit x86 code, the tests are those of the 32-bit program
# itself, under Wine's 32-bit half (wine32:i386, installed here beside wine64, in the
# same 64-bit prefix), and the end-to-end run is that of build-win32/app/gryadolet.exe,
# the program as it ships. Elsewhere they are those of its 64-bit twin. The last line
# says which program was tested.
set -euo pipefail
cd "$(dirname "$0")/.."

# Whether 32-bit x86 programs run here. Kernels built with the 32-bit system call layer
# may still refuse them (execve fails with ENOEXEC), so nothing is assumed: a minimal
# 32-bit ELF program, which does nothing but end with status 42, is run once.
runs_32_bit_code() {
  local probe status=0
  probe="$(mktemp ./.ia32-probe.XXXXXX)"
  python3 - "$probe" <<'PROBE'
import struct, sys
base = 0x08048000
# mov eax, 1 (exit); mov ebx, 42; int 0x80
code = bytes([0xB8, 1, 0, 0, 0, 0xBB, 42, 0, 0, 0, 0xCD, 0x80])
size = 52 + 32 + len(code)
header = b"\x7fELF" + bytes([1, 1, 1]) + bytes(9) + struct.pack(
    "<HHIIIIIHHHHHH", 2, 3, 1, base + 52 + 32, 52, 0, 0, 52, 32, 1, 0, 0, 0)
segment = struct.pack("<IIIIIIII", 1, 0, base, base, size, size, 5, 0x1000)
with open(sys.argv[1], "wb") as out:
    out.write(header + segment + code)
PROBE
  chmod +x "$probe"
  "$probe" 2>/dev/null || status=$?
  rm -f "$probe"
  [ "$status" -eq 42 ]
}

# Wine's 32-bit half, from the i386 architecture of the same Debian release.
install_wine32() {
  dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q "install ok installed" && return 0
  echo "Installing wine32:i386"
  local sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" dpkg --add-architecture i386
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
    --no-install-recommends wine32:i386
}

win32_dir="${WIN32_BUILD_DIR:-build-win32}"
if runs_32_bit_code; then
  install_wine32
  export WINDOWS_TESTS=win32
  tests_dir="${WIN32_TESTS_BUILD_DIR:-build-win32-tests}"
  tested="the 32-bit program itself, $win32_dir/app/gryadolet.exe, with 32-bit test programs in $tests_dir/"
else
  export WINDOWS_TESTS=win64
  tests_dir="${WIN64_BUILD_DIR:-build-win64}"
  tested="the 64-bit twin in $tests_dir/, as this machine runs no 32-bit code; of the 32-bit program only its file was checked, and its installer installed and removed without starting it"
fi
scripts/build-windows.sh
status=0
(cd "$win32_dir" && ctest --output-on-failure) || status=$?
(cd "$tests_dir" && ctest --output-on-failure) || status=$?
if [ "$status" -eq 0 ]; then
  echo "Windows tests passed: $tested."
else
  echo "Windows tests FAILED: $tested."
fi
exit "$status"
