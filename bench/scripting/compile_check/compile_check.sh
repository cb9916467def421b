#!/usr/bin/env bash
# Whole-tree compile check of the shipped code generators, run by hand (not
# in CI): every installed C++ library folder and a set of packages of the
# JDK's sources are reverse-engineered in batch, generated again with the
# shipped generators, and compiled by the compiler the code is for. Each
# generated C++ header is compiled alone (g++ -std=c++17 -fsyntax-only, the
# output folder on the include path); each JDK package's files are compiled
# together by javac, patched into their module. Prints per tree how many
# compile, the figure overall, and the causes of what is left by count
# (the first error of each failing header; every javac error).
#
# usage: compile_check.sh <quillmark> [work folder] [scripts folder]
#   QM_CPP_TREES="cereal x86_64-linux-gnu/qt6 ..."  C++ library folders to
#     read, named under /usr/include. The default is every C++ library
#     folder installed: every folder directly under /usr/include, and under
#     its multiarch folder (where Qt keeps its headers), that holds a C++
#     library, that is, a folder one of whose headers compiles alone as C++
#     (g++ -std=c++17 -fsyntax-only, with the folder searched after the
#     system's folders, as a library's own "-I" makes it) but not as C
#     (gcc -x c): a C library's headers, which C++ takes as well, hold no
#     class to generate. The compiler's own standard library (c++, and the
#     multiarch c++ of its configuration) is the language, not a library:
#     every generated header includes its headers by name, so classes made
#     from them would be defined twice.
#   QM_MAX_HEADERS=1000  a folder of more headers has every k-th of them
#     tried (the headers they include are read all the same), and a tree
#     generating more headers has every k-th compiled
#   QM_JDK_PACKAGES="java.time ..."  JDK packages to read (module found in src.zip)
#   QM_JDK_SRC=path/to/src.zip       the JDK sources (default: openjdk-17's)
# Build the program with -DCMAKE_BUILD_TYPE=Release (build/rel).
set -u
app=$(readlink -f "$1")
work=$(readlink -f "${2:-$(mktemp -d)}")
scripts=$(readlink -f "${3:-$(dirname "$0")/../../../resources/Scripts}")
mkdir -p "$work"
export XDG_CONFIG_HOME="$work/config" HOME="$work/home"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
mkdir -p "$XDG_CONFIG_HOME" "$HOME"
tab=$'\t'
export work tab
jobs=${QM_JOBS:-$(nproc)}
max_headers=${QM_MAX_HEADERS:-1000}
cpp_trees=${QM_CPP_TREES:-}
jdk_packages=${QM_JDK_PACKAGES:-"java.time java.time.chrono java.time.format java.time.temporal java.time.zone java.util.stream java.util.function java.util.concurrent java.util.concurrent.atomic java.util.concurrent.locks java.lang.constant java.nio.file java.nio.file.attribute java.text java.util.zip java.util.logging java.net.http jdk.net com.sun.source.tree"}
jdk_src=${QM_JDK_SRC:-/usr/lib/jvm/openjdk-17/lib/src.zip}
: >"$work/summary.txt"

# new_project <file>: an empty project with one class diagram "Classes".
new_project() {
  "$app" "-new=<Internal>" -save="$1" -batch -exit >/dev/null 2>&1
  printf '(customModel "d-rev-model-1" 11 3 "Classes" "" "" 1 "" "" 1.000000 1.000000 (0 0 1000 800) (0 0 1000 800))\n' >>"$1"
}

# The first error of a compiler's messages made a cause: names in quotes
# and numbers stood in for, so that one fault over many names counts once.
# A fatal error (a header not found) counts as the other errors do, with
# the header's name kept: which header is missing is the cause.
cause_of() {
  sed -n -E 's/^[^:]*:[0-9]*(:[0-9]*)?: ((fatal )?error: )/\2/p' |
    sed -E "s/^error: //; s/'[^']*'/'…'/g; s/‘[^’]*’/‘…’/g; /^fatal error: /!s/[0-9]+/N/g" | cut -c1-110
}

# tree_files <folder>: the folder's headers that compile alone as C++, with
# the folder's headers they include, one a line, into cpp-<tree>.files;
# cpp-<tree>.kind says "c++" when one of them does not compile as C, else
# "c". Worked out once per work folder.
tree_files() {
  local dir=$1 name=${1#/usr/include/}
  local key=${name//\//_}
  [ -s "$work/cpp-$key.kind" ] && return
  local scratch="$work/probe-$key"
  mkdir -p "$scratch"
  # Headers by their extension, then the extension-less ones (Eigen's
  # Eigen/Core, pqxx's pqxx/pqxx), which are the only headers of some
  # header-only libraries that compile alone. A file of nothing but
  # #include lines (Qt's QtCore/QString, forwarding to qstring.h) adds no
  # header of its own and is left to the headers it includes. The
  # extension-less ones go last so that a folder's sample of the others
  # stays the one it was.
  find "$dir" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.hh' -o -name '*.hxx' -o -name '*.h++' \) |
    sort >"$scratch/all.txt"
  find "$dir" -type f ! -name '*.*' | sort | while IFS= read -r file; do
    grep -Iq . "$file" && grep -q '^[[:space:]]*#' "$file" &&
      grep -qv -E '^[[:space:]]*(#[[:space:]]*include[[:space:]].*)?$' "$file" && printf '%s\n' "$file"
  done >>"$scratch/all.txt"
  local count step
  count=$(wc -l <"$scratch/all.txt")
  step=$(((count + max_headers - 1) / max_headers))
  [ "$step" -ge 1 ] || step=1
  # Each probe writes what it finds into a file of its own: jobs writing
  # into one pipe interleave their lines, and a path cut in two by another
  # job's line names no file.
  # shellcheck disable=SC2016
  awk -v s="$step" '(NR - 1) % s == 0' "$scratch/all.txt" |
    dir=$dir scratch=$scratch xargs -P "$jobs" -d '\n' -n 1 sh -c '
      one=$(mktemp "$scratch/XXXXXX.cpp")
      printf "#include \"%s\"\n" "$1" >"$one"
      if g++ -std=c++17 -fsyntax-only -idirafter "$dir" "$one" >/dev/null 2>&1; then
        g++ -std=c++17 -M -idirafter "$dir" "$one" 2>/dev/null | tr " \\\\" "\n\n" | grep "^$dir/" >"$one.found"
        gcc -x c -fsyntax-only -Wfatal-errors -idirafter "$dir" "$one" >/dev/null 2>&1 || echo "#c++" >>"$one.found"
      fi
      rm -f "$one"' sh
  find "$scratch" -name '*.found' -exec cat {} + | sort -u >"$scratch/found.txt"
  grep -v '^#' "$scratch/found.txt" >"$work/cpp-$key.files"
  if grep -q '^#c++$' "$scratch/found.txt"; then echo c++; else echo c; fi >"$work/cpp-$key.kind"
  rm -rf "$scratch"
}

# The default trees: every folder under /usr/include and its multiarch
# folder that tree_files finds a C++ library, but the compiler's own.
if [ -z "$cpp_trees" ]; then
  multiarch=$(gcc -print-multiarch 2>/dev/null)
  for dir in /usr/include/*/ ${multiarch:+/usr/include/$multiarch/*/}; do
    dir=${dir%/}
    name=${dir#/usr/include/}
    case $name in c++ | "$multiarch" | "$multiarch"/c++) continue ;; esac
    tree_files "$dir"
    [ "$(cat "$work/cpp-${name//\//_}.kind")" = c++ ] && cpp_trees="$cpp_trees $name"
  done
  echo "C++ library folders:$cpp_trees" | tee -a "$work/summary.txt"
fi

cpp_total=0 cpp_ok=0
: >"$work/cpp-causes.txt"
for tree in $cpp_trees; do
  dir=/usr/include/$tree
  key=${tree//\//_}
  [ -d "$dir" ] || { echo "$tree: not installed" | tee -a "$work/summary.txt"; continue; }
  t="$work/cpp-$key"
  rm -rf "$t"
  mkdir -p "$t"
  tree_files "$dir"
  # One path per file: g++ names a header by the path it was included by
  # ("internal/../allocators.h"), and a file read twice is no source a user
  # would give.
  xargs -d '\n' realpath -e <"$work/cpp-$key.files" | sort -u >"$t/files.txt"
  new_project "$t/tree.pro"
  start=$(date +%s.%N)
  "$app" "$t/tree.pro" -revLang=C++ -revModel=Classes -add="$t/files.txt" -save -batch -exit \
    >"$t/reverse.out" 2>&1
  mid=$(date +%s.%N)
  "$app" "$t/tree.pro" -script="$scripts/CodeGen/CppHeaders.vxs" "-scope=All Models" -folder="$t/out" \
    -batch -exit >"$t/generate.out" 2>&1 || echo "$tree: the generator failed: $(grep -m1 -i error "$t/generate.out")"
  end=$(date +%s.%N)
  mkdir -p "$t/gcc"
  (cd "$t/out" 2>/dev/null && find . -name '*.h' | sed 's|^\./||' | sort) | nl -ba -w1 -s"$tab" >"$t/all-headers.txt"
  # A tree of thousands of headers (vulkan's one C++ header makes 4,000
  # classes, each header including a namespace header of 300 KB) is
  # sampled: every step-th header, so that the tree takes minutes.
  generated=$(wc -l <"$t/all-headers.txt")
  step=$(((generated + max_headers - 1) / max_headers))
  [ "$step" -ge 1 ] || step=1
  awk -F"$tab" -v s="$step" '($1 - 1) % s == 0' "$t/all-headers.txt" >"$t/headers.txt"
  # shellcheck disable=SC2016
  t=$t dir=$dir xargs -P "$jobs" -d '\n' -n 1 sh -c '
    n=${1%%"$tab"*} h=${1#*"$tab"}
    printf "#include \"%s\"\n" "$h" >"$t/gcc/$n.cpp"
    if g++ -std=c++17 -fsyntax-only -I"$t/out" -idirafter "$dir" "$t/gcc/$n.cpp" >"$t/gcc/$n.txt" 2>&1; then
      echo ok >"$t/gcc/$n.status"; else echo failed >"$t/gcc/$n.status"; fi' sh <"$t/headers.txt"
  total=0 ok=0
  : >"$t/failed.txt"
  while IFS="$tab" read -r n h; do
    total=$((total + 1))
    if [ "$(cat "$t/gcc/$n.status")" = ok ]; then
      ok=$((ok + 1))
    else
      first=$(grep -m1 -E ': (fatal )?error: ' "$t/gcc/$n.txt")
      printf '%s\t%s\n' "$h" "$first" >>"$t/failed.txt"
      printf '%s\n' "$first" | cause_of >>"$work/cpp-causes.txt"
    fi
  done <"$t/headers.txt"
  cpp_total=$((cpp_total + total)) cpp_ok=$((cpp_ok + ok))
  sampled=""
  [ "$step" -gt 1 ] && sampled=" (every ${step}th of $generated)"
  printf '%s: %d source files, %d of %d headers compile%s (read %.1f s, generated %.1f s)\n' "$tree" \
    "$(wc -l <"$t/files.txt")" "$ok" "$total" "$sampled" "$(echo "$mid - $start" | bc)" "$(echo "$end - $mid" | bc)" |
    tee -a "$work/summary.txt"
done
[ "$cpp_total" -gt 0 ] &&
  printf 'C++: %d of %d headers compile (%s%%)\n' "$cpp_ok" "$cpp_total" \
    "$(echo "scale=1; 100 * $cpp_ok / $cpp_total" | bc)" | tee -a "$work/summary.txt"

java_total=0 java_bad=0
: >"$work/java-causes.txt"
if command -v javac >/dev/null && [ -f "$jdk_src" ]; then
  unzip -Z1 "$jdk_src" '*.java' >"$work/jdk-index.txt"
  for package in $jdk_packages; do
    folder=${package//.//}
    module=$(grep -m1 -E "^[^/]+/$folder/[^/]+\.java$" "$work/jdk-index.txt" | cut -d/ -f1)
    [ -n "$module" ] || { echo "$package: not in $jdk_src" | tee -a "$work/summary.txt"; continue; }
    t="$work/jdk-$package"
    rm -rf "$t"
    mkdir -p "$t/src"
    grep -E "^$module/$folder/[^/]+\.java$" "$work/jdk-index.txt" | grep -v 'package-info\|module-info' >"$t/members.txt"
    unzip -q "$jdk_src" $(cat "$t/members.txt") -d "$t/src"
    find "$t/src" -name '*.java' | sort >"$t/files.txt"
    new_project "$t/tree.pro"
    "$app" "$t/tree.pro" -revLang=Java -revModel=Classes -add="$t/files.txt" -save -batch -exit \
      >"$t/reverse.out" 2>&1
    "$app" "$t/tree.pro" -script="$scripts/CodeGen/JavaClasses.vxs" "-scope=All Models" -folder="$t/out" \
      -batch -exit >"$t/generate.out" 2>&1 || echo "$package: the generator failed: $(grep -m1 -i error "$t/generate.out")"
    find "$t/out" -name '*.java' | sort >"$t/generated.txt"
    javac -Xmaxerrs 100000 -nowarn --patch-module "$module=$t/out" -d "$t/classes" \
      $(cat "$t/generated.txt") >"$t/javac.txt" 2>&1
    total=$(wc -l <"$t/generated.txt")
    bad=$(grep -oE '^/[^:]+\.java:[0-9]+: error:' "$t/javac.txt" | cut -d: -f1 | sort -u | wc -l)
    grep -E '^/[^:]+\.java:[0-9]+: error: ' "$t/javac.txt" | cause_of >>"$work/java-causes.txt"
    java_total=$((java_total + total)) java_bad=$((java_bad + bad))
    echo "$package: $((total - bad)) of $total files without error" | tee -a "$work/summary.txt"
  done
  [ "$java_total" -gt 0 ] &&
    printf 'Java: javac accepts %d of %d files (%s%%)\n' "$((java_total - java_bad))" "$java_total" \
      "$(echo "scale=1; 100 * ($java_total - $java_bad) / $java_total" | bc)" | tee -a "$work/summary.txt"
fi

echo "C++ causes (first error of each failing header), by count:"
sort "$work/cpp-causes.txt" | uniq -c | sort -rn | head -40
echo "Java causes (every error), by count:"
sort "$work/java-causes.txt" | uniq -c | sort -rn | head -40
echo "Per-tree details under $work (cpp-*/failed.txt, jdk-*/javac.txt)"
