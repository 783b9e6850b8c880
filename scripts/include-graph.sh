#!/bin/sh
# Prints which headers each program directory includes from the others, then
# the pairs of directories that include each other.
cd "$(dirname "$0")/../src"
dirs="shell song display sound print"
edges=$(for d in $dirs; do
  [ -d "$d" ] || continue
  grep -ho '#include "[a-z]*/[^"]*"' "$d"/*.h "$d"/*.cpp 2>/dev/null |
    sed 's/#include "//; s/"$//' | awk -v from="$d" -v dirs=" $dirs " '
      { split($0, p, "/"); if (p[1] != from && index(dirs, " " p[1] " ")) print from " -> " $0 }'
done | sort | uniq -c)
echo "$edges"
echo "mutual:"
echo "$edges" | awk '{ split($4, p, "/"); print $2, p[1] }' | sort -u | awk '
  { seen[$1 " " $2] = 1 }
  END { for (e in seen) { split(e, d, " "); if (d[1] < d[2] && ((d[2] " " d[1]) in seen)) print "  " d[1] " <-> " d[2] } }' | sort

# The rooms of the real world and of the emulated peripherals: which room
# takes headers from which (host/ alone is its top: the run, the settings,
# the command line). A peripheral room never takes from host/.
room_of() {
  case $1 in
    host/*/*|peripherals/*/*) echo "${1%/*}" ;;
    host/*) echo host ;;
    *) echo "${1%%/*}" ;;
  esac
}
echo "rooms:"
for file in $(find host peripherals -name '*.h' -o -name '*.cpp' | sort); do
  from=$(room_of "$file")
  grep -ho '#include "[a-z]*/[^"]*"' "$file" | sed 's/#include "//; s/"$//' | while read -r header; do
    to=$(room_of "$header")
    [ "$to" != "$from" ] && echo "  $from -> $to"
  done
done | sort | uniq -c
