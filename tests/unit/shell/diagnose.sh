#!/bin/sh
# quillon --diagnose against the emulated mouse: the handshake answered (status 0), and with no
# mouse plugged status 1. Usage: diagnose.sh QUILLON EMULATOR_DIR
set -u
quillon=$1
export LD_LIBRARY_PATH=$2
out=$("$quillon" --diagnose) || { echo "status $? with a mouse:"; echo "$out"; exit 1; }
echo "$out" | grep -q '^handshake with entry 1: answered$' || { echo "no answer reported:"; echo "$out"; exit 1; }
echo "$out" | grep -q '^  entry 1 (04d9:a1ee): command interface emu:0:0, notification interface emu:0:1$' \
  || { echo "interfaces not reported:"; echo "$out"; exit 1; }
ini=$(mktemp)
trap 'rm -f "$ini"' EXIT
printf '[device0]\nplugged=false\n' >"$ini"
out=$(QUILLON_EMU_CONFIG=$ini "$quillon" --diagnose)
status=$?
[ $status -eq 1 ] || { echo "status $status without a mouse:"; echo "$out"; exit 1; }
echo "$out" | grep -q '^handshake: no mouse of the table found$' || { echo "$out"; exit 1; }
