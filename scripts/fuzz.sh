#!/usr/bin/env bash
# Runs fuzz targets for a bounded time each:
#   bash scripts/fuzz.sh TARGET [SECONDS]
# TARGET is one of toml, expr, line_font, svg_attributes, mark_template,
# qr_payload, design_file, raster_image, yaml_load, yaml_design, svg_document,
# nested_svg, cam_settings, when,
# component_library, json_record, intake_answer, ws_frames, router_dispatch,
# cam_json, client_answer (fuzz/targets.h), or
# yaml for every YAML target in turn; SECONDS defaults to 300. A target with
# a dictionary (fuzz/yaml.dict for the YAML targets) mutates with its tokens too.
# Builds the target with g++, AddressSanitizer, UndefinedBehaviorSanitizer and
# coverage counting (fuzz/main/driver.cpp) in build/fuzz, seeds it from
# fuzz/seeds, fuzz/regressions and the product texts, fonts and fixtures, and
# keeps the growing corpus in build/fuzz/corpus/TARGET between runs. A crash,
# sanitizer report, broken invariant or hang stops the run with a non-zero
# status and leaves the input in build/fuzz/artifacts/TARGET/; copy it into
# fuzz/regressions/TARGET/ so the normal tests replay it. Not part of CI.
# FUZZ_JOBS sets the build's parallelism (default 3).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
targets="toml expr line_font svg_attributes mark_template qr_payload design_file raster_image yaml_load yaml_design svg_document nested_svg component_library json_record intake_answer ws_frames router_dispatch cam_json cam_settings when client_answer"
yaml_targets="yaml_load yaml_design"
if [ $# -lt 1 ] || [ $# -gt 2 ] || ! [[ " $targets yaml " == *" $1 "* ]] || ! [[ ${2:-300} =~ ^[0-9]+$ ]]; then
  echo "usage: bash scripts/fuzz.sh TARGET [SECONDS]   (TARGET: ${targets// /, } or yaml)" >&2
  exit 2
fi
seconds=${2:-300}
if [ "$1" = yaml ]; then
  for target in $yaml_targets; do
    bash "$0" "$target" "$seconds" || exit $?
  done
  exit 0
fi
target=$1
build="$root/build/fuzz"

# -O1 with line tables: quicker to build than the test build's -O2 -g, with
# assertions on and usable stack traces.
cmake -S "$root" -B "$build" -G Ninja -DKOLVO_SANITIZE=ON -DKOLVO_TESTS=OFF -DKOLVO_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=Fuzz -DCMAKE_CXX_FLAGS_FUZZ="-O1 -g1" >/dev/null
cmake --build "$build" -j "${FUZZ_JOBS:-3}" --target "fuzz_$target"

# Seeds drawn from the tree: what the readers meet in practice.
seeds="$build/seeds/$target"
rm -rf "$seeds"
mkdir -p "$seeds"
case $target in
  toml)
    for file in "$root"/product/packs/*/*.toml "$root"/definition/tests/fixtures/*/*.toml; do
      [ -f "$file" ] && cp "$file" "$seeds/$(basename "$(dirname "$file")")_$(basename "$file")"
    done
    ;;
  expr)
    # Every quoted text of the product texts: expressions, names and labels.
    n=0
    while IFS= read -r text; do
      n=$((n + 1))
      printf '%s' "$text" >"$seeds/text_$n"
    done < <(grep -ohE '"[^"]{1,200}"' "$root"/product/packs/*/*.toml | sed 's/^"//; s/"$//' | sort -u)
    ;;
  line_font)
    for file in "$root"/mark_base/fonts/hershey-*.txt; do
      head -n 40 "$file" >"$seeds/$(basename "$file")"
    done
    ;;
  svg_attributes | mark_template | qr_payload) ;;
esac

corpus="$build/corpus/$target"
artifacts="$build/artifacts/$target"
mkdir -p "$corpus" "$artifacts"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:hard_rss_limit_mb=2048:max_allocation_size_mb=1024:allocator_may_return_null=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
dirs=("$corpus" "$seeds" "$root/fuzz/seeds/$target")
[ -d "$root/fuzz/regressions/$target" ] && dirs+=("$root/fuzz/regressions/$target")
# Inputs longer than a few pages only slow the search down, but each target's
# longest seed must fit, or its mutations never reach the reader behind the
# format's header: design files are SQLite pages (a small design is 15-25 KB),
# product texts and SVG documents run to tens of KB.
case $target in
  design_file) max_len=65536 ;;
  toml | svg_document) max_len=32768 ;;
  *) max_len=4096 ;;
esac
for dir in "${dirs[@]:1}"; do
  [ -d "$dir" ] || continue
  longest=$(find "$dir" -type f -printf '%s\n' | sort -n | tail -1)
  if [ -n "$longest" ] && [ "$longest" -gt "$max_len" ]; then max_len=$longest; fi
done
options=(-timeout=20)
if [[ " $yaml_targets " == *" $target "* ]]; then
  # A YAML text of any shape loads in well under a second.
  options=(-timeout=5 -dict="$root/fuzz/yaml.dict")
fi
status=0
"$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=$max_len "${options[@]}" -artifact_prefix="$artifacts/" \
  "${dirs[@]}" || status=$?
if [ $status -ne 0 ]; then
  echo "fuzz_$target stopped with status $status; inputs left in $artifacts:" >&2
  ls -l "$artifacts" >&2
fi
exit $status
