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
