/*
 * Turns a plain parts list into a job nest input and a sheet, and hands both to run_job_nest with
 * no previous result. Both public entry points expand their entries into copies with fresh
 * counters, under one nameless order record, and then meet in nest_pieces. That step fills in the
 * sheet, whose datum strip is sized from the stroke widths of the texts it must hold.
 */
#include "job/nest_parts.h"

#include <memory>
#include <string>
#include <utility>

#include "job/job_nest.h"
#include "job/order_block.h"
#include "part/board_marks.h"
#include "part/job_part.h"

namespace kolvo::job {

namespace {

constexpr double kDatumSquare = 10.0;
constexpr double kStripPadding = 4.0;
constexpr double kTextGap = 6.0;

class NoProgress final : public ProgressSink {
 public:
  void report(std::string_view, std::uint64_t, std::uint64_t) override {}
};

}  // namespace

// The counter is measured as n/n because no counter up to n has more digits: 12 reserves the width
// of "12/12". Below 2 it takes no width, and the gap between counter and text is added only when
// both are there.
std::vector<nest::KeepOut> datum_label_keep_outs(bool show_counter_and_text, std::uint64_t n, std::string_view text) {
  double c = part::stroke_text_width("(5,5)");
  if (show_counter_and_text) {
    double d = 0;
    if (n >= 2) d = part::stroke_text_width(std::to_string(n) + "/" + std::to_string(n));
    if (!text.empty()) d = (d > 0 ? d + kTextGap : d) + part::stroke_text_width(order_label_text(text));
    c = c + d + kTextGap;
  }
  return {{0, 0, kDatumSquare, kDatumSquare}, {kDatumSquare, 0, c + kStripPadding, kDatumSquare}};
}

namespace {

Result<JobNest, nest::NestError> nest_pieces(JobNestInput input, double W, double L, double s,
                                             std::shared_ptr<ProgressSink> progress) {
  // Stands in for the highest board total, since each board in use holds at least one piece; a
  // single piece therefore gets no counter width.
  const std::uint64_t n = input.parts.size();
  SheetLayout sheet;
  sheet.keep_outs = datum_label_keep_outs(n >= 2, n, "");
  sheet.mark_keep_outs = sheet.keep_outs.size();
  sheet.width = W;
  sheet.length = L;
  sheet.keep_stock = s;
  sheet.cut_width = 0;
  // The one spacing s serves as edge distance and as both gaps, with a cut width of 0.
  sheet.cut_plus_edge = s;
  sheet.edge_stock = 0;
  sheet.part_gap = s;
  sheet.array_gap = s;

  // One order per piece at the same index, so the pieces must be expanded before this runs.
  input.part_orders.assign(input.parts.size(), PartOrder{OrderPlacing::automatic(), ""});
  input.progress = progress ? std::move(progress) : std::make_shared<NoProgress>();
  input.sheet_furniture = 0;
  return run_job_nest(input, sheet, nullptr, {});
}

// The one order every part of a plain list belongs to.
part::JobItemContext plain_context() { return {"", 0, std::make_shared<const JobItemRecord>()}; }

}  // namespace

Result<JobNest, nest::NestError> nest_parts(const std::vector<part::CutListEntry>& geometries, double W,
                                            double L, double s, std::shared_ptr<ProgressSink> progress) {
  JobNestInput input;
  part::CopyCounters counters;
  part::expand_part_copies(input.parts, geometries, plain_context(), counters);
  return nest_pieces(std::move(input), W, L, s, std::move(progress));
}

Result<JobNest, nest::NestError> nest_shared_parts(const std::vector<part::SharedCutListEntry>& geometries,
                                                   double W, double L, double s,
                                                   std::shared_ptr<ProgressSink> progress) {
  JobNestInput input;
  part::CopyCounters counters;
  part::expand_shared_part_copies(input.parts, geometries, plain_context(), counters);
  return nest_pieces(std::move(input), W, L, s, std::move(progress));
}

}  // namespace kolvo::job
