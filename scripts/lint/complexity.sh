#!/usr/bin/env bash
# No function of a program source file is over cognitive complexity 25
# (clang-tidy's readability-function-cognitive-complexity) unless
# complexity-baseline.txt lists it, and every listed function still has the
# complexity listed: a function that grew fails, and so does a line that
# no longer holds (lower or under 25 or gone), so the list only shrinks and
# never keeps room for a function to grow back. A lambda is named after the
# function it stands in, NAME:lambda.
#   complexity.sh BUILD_DIR JOBS    (BUILD_DIR configured with compile commands)
set -euo pipefail
cd "$(dirname "$0")/../.."
limit=25
baseline=scripts/lint/complexity-baseline.txt

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The program's sources as the build compiles them, the largest first so
# that the parallel runs end together, four to a clang-tidy (slow to start).
bash scripts/lint/compile-commands.sh "$1" | cut -f1 | grep -E '^(engine|operations|platform|state|ui|view)/' |
  xargs -r ls -S >"$out/files"
# Threshold 0: every function is measured, so that a listed function's
# complexity is known however low it went, and a lambda's function is found.
checks='{CheckOptions: [{key: readability-function-cognitive-complexity.Threshold, value: 0},
                        {key: readability-function-cognitive-complexity.DescribeBasicIncrements, value: false}]}'
version=$(clang-tidy --version 2>/dev/null | sed -n 's/.*version \([0-9]*\).*/\1/p' | head -n 1)
if [ "${version:-14}" != 14 ]; then
  echo "complexity: note: the list was measured with clang-tidy 14, this is $version; numbers may differ"
fi
status=0
xargs -P "$2" -n 4 clang-tidy -p "$1" --quiet --checks='-*,readability-function-cognitive-complexity' \
  --config="$checks" <"$out/files" >"$out/tidy" 2>"$out/stderr" || status=$?
if grep -q ': error:' "$out/tidy" || [ "$status" -ne 0 ]; then
  sed "s|^$PWD/||" "$out/tidy" | grep ': error:' | sed 's/$/ [complexity: clang-tidy could not read the file]/'
  grep -v 'warnings\? generated' "$out/stderr" | head -n 20 || true
  echo "complexity: clang-tidy failed (exit $status)"
  exit 1
fi

# path name complexity line; a lambda takes the name of the function above it.
awk -v root="$PWD/" '
  index($0, root) == 1 && / warning: (function \047[^\047]*\047|lambda) has cognitive complexity of / {
    split(substr($0, length(root) + 1), at, ":")
    name = match($0, /function \047[^\047]*\047/) ? substr($0, RSTART + 10, RLENGTH - 11) : "-"
    match($0, /complexity of [0-9]+/)
    print at[1], name, substr($0, RSTART + 14, RLENGTH - 14), at[2]
  }' "$out/tidy" | sort -k1,1 -k4,4n |
  awk '$2 == "-" { $2 = (above[$1] != "" ? above[$1] ":" : "") "lambda"; print; next }
       { above[$1] = $2; print }' >"$out/measured"

# Pairs a function of the list with its measurement. A name met twice in a
# file (overloads, lambdas) pairs by rank: the most complex with the highest.
ranked() { sort -k1,1 -k2,2 -k3,3nr | awk '{ print $1 " " $2 " " (++seen[$1 " " $2]) " " $3 " " $4 }'; }
awk 'NF && $1 !~ /^#/ { print $1, $2, $3, FNR }' "$baseline" | ranked >"$out/listed"
awk -v limit="$limit" '$3 > limit' "$out/measured" | ranked >"$out/over"
awk '{ print $1, $2, $3, $4 }' "$out/measured" | ranked >"$out/all"

awk -v limit="$limit" -v baseline="$baseline" '
  FILENAME == ARGV[1] { listed[$1, $2, $3] = $4; at[$1, $2, $3] = $5; next }
  FILENAME == ARGV[2] { all[$1, $2, $3] = $4; next }
  {
    key = $1 SUBSEP $2 SUBSEP $3
    if (!(key in listed)) {
      printf "%s:%d: complexity: %s has cognitive complexity %d, over %d: split it into steps\n", $1, $5, $2, $4, limit
      failed = 1
    } else if ($4 > listed[key]) {
      printf "%s:%d: complexity: %s has cognitive complexity %d, up from %d in %s: bring it back down\n",
             $1, $5, $2, $4, listed[key], baseline
      failed = 1
    }
  }
  END {
    for (key in listed) {
      split(key, k, SUBSEP)
      now = (key in all) ? all[key] : -1
      if (now > limit && now >= listed[key]) continue
      if (now > limit)
        why = sprintf("is %d now: write %d, the list only shrinks", now, now)
      else if (now >= 0)
        why = sprintf("is %d now, at most %d: remove the line", now, limit)
      else
        why = "is gone: remove the line"
      printf "%s:%d: complexity: %s %s (listed %d) %s\n", baseline, at[key], k[1], k[2], listed[key], why
      failed = 1
    }
    exit failed
  }' "$out/listed" "$out/all" "$out/over" | sort -t: -k1,1 -k2,2n
