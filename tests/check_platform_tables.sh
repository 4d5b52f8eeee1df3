#!/usr/bin/env bash
# The READMEs' tables of the Pd library's platforms are the platform table's
# (platforms.txt, as scripts/platforms.sh --markdown prints it): each README
# holds it between the lines "<!-- platforms.txt -->" and
# "<!-- end platforms.txt -->".
#   check_platform_tables.sh ROOT [--write]   (--write puts it there)
set -u
root=$1 write=${2:-}
table=$("$root/scripts/platforms.sh" --markdown) || exit 2
status=0
for readme in README.md platform/package/README.md; do
  file=$root/$readme
  if ! grep -qx '<!-- platforms.txt -->' "$file" || ! grep -qx '<!-- end platforms.txt -->' "$file"; then
    echo "FAIL $readme: no platform table between <!-- platforms.txt --> and <!-- end platforms.txt -->"
    status=1
    continue
  fi
  held=$(sed -n '/^<!-- platforms.txt -->$/,/^<!-- end platforms.txt -->$/p' "$file" | sed '1d;$d')
  if [ "$held" = "$table" ]; then
    echo "ok   $readme"
  elif [ "$write" = --write ]; then
    awk -v table="$table" '
      /^<!-- platforms.txt -->$/ { print; print table; skip = 1; next }
      /^<!-- end platforms.txt -->$/ { skip = 0 }
      !skip' "$file" > "$file.new" && mv "$file.new" "$file"
    echo "written $readme"
  else
    echo "FAIL $readme: its platform table is not platforms.txt's (tests/check_platform_tables.sh ROOT --write)"
    diff <(echo "$held") <(echo "$table")
    status=1
  fi
done
exit $status
