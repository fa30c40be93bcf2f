#!/usr/bin/env bash
# readme_example.sh README EXAMPLE: the C block of the README's section
# "Using Yorvex from your application" must equal EXAMPLE byte for byte.
set -euo pipefail
readme=$1 example=$2
block=$(awk '/^## Using Yorvex from your application/ { in_section = 1; next }
             in_section && /^## / { exit }
             in_section && /^```c$/ { in_block = 1; next }
             in_block && /^```$/ { exit }
             in_block { print }' "$readme")
if [ -z "$block" ]; then
  echo "no \`\`\`c block in the README section 'Using Yorvex from your application'" >&2
  exit 1
fi
diff -u --label "README.md" --label "$(basename "$example")" <(printf '%s\n' "$block") "$example"
