#!/bin/sh
# The image writers against their references, in one run, on the same
# pictures:
#   1. layout and full-size PNG export of the 200-class diagram against
#      Graphviz laying out and drawing the same graph (`dot -Tsvg`);
#   2. the PNG writer against libpng on the same picture (the benchmark
#      diagram raster): as the export writes it, at the default level, and
#      libpng at its defaults and without filters;
#   3. the JPEG writer against libjpeg-turbo on the same pictures: in the
#      format the export writes and in one interleaved scan, against
#      libjpeg-turbo in the same format (4:4:4, optimized tables) and, for
#      reference, at its own defaults (4:2:0, standard tables).
# The load average is printed first: the machine may be shared.
#
# usage: writers_against_references.sh [build folder with QM_BENCH=ON]
set -e
build=${1:-build/rel}
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "== 1. layout + full-size PNG against dot -Tsvg (200 classes)"
"$build/bench/export/bench_export" \
    --benchmark_filter='ExportLayoutAndFullSizePng/200|ExportFullSizePng/200|DotSvg/200'
echo
echo "== 2. PNG writer against libpng (same picture)"
"$build/bench/image/bench_png" \
    --benchmark_filter='BM_Png.*/diagram_(export_level0|default_level2|libpng_defaults_z6|filter_none_z6)$'
echo
echo "== 3. JPEG writer against libjpeg-turbo (same pictures)"
"$build/bench/image/bench_jpeg"
echo
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
