#!/usr/bin/env bash
# The bundle's description checked against LV2's own schemas by lv2_validate: no errors.
# Usage: lv2-validate-test.sh BUNDLE_DIR
set -euo pipefail
report=$(lv2_validate "$1"/*.ttl 2>&1)
if ! grep -q "^Found 0 errors" <<<"$report"; then
    echo "$report" >&2
    exit 1
fi
