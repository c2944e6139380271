#!/usr/bin/env bash
# CI smoke run of the fuzz harnesses: each for FUZZ_SECONDS (default 20) from its seed
# corpus; fails on any crash, leak, timeout or allocation over 2 GB.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
make fuzz FUZZ_SECONDS="${FUZZ_SECONDS:-20}"
