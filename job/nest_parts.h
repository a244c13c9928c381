// Nesting a plain list of part geometries without a built job: the parts are
// dressed up as a one-order job (no stock settings, no pin row) and run
// through the job nest. Millimetres.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "job/job_nest_records.h"
#include "nest/nest_error.h"
#include "nest/records.h"
#include "part/cut_list_entry.h"
#include "part/job_part.h"

namespace kolvo::job {

// On W x L boards with spacing s between parts and from the edges, progress
// reported as the job nest reports it. Fails as the job nest does, Cancelled
// included when the calling thread's token is set.
Result<JobNest, nest::NestError> nest_parts(const std::vector<part::CutListEntry>& geometries, double W,
                                            double L, double s, std::shared_ptr<ProgressSink> progress = nullptr);
// The pieces point at the shared geometries instead of at copies.
Result<JobNest, nest::NestError> nest_shared_parts(const std::vector<part::SharedCutListEntry>& geometries,
                                                   double W, double L, double s,
                                                   std::shared_ptr<ProgressSink> progress = nullptr);

// The two keep-outs every board's datum corner needs: the 10 mm square at the
// origin and the strip beside it for its label line, as wide as "(5,5)" plus 4
// mm, and, when the counter and text are shown, the widest board counter
// ("n/n", for n of 2 or more), the order label of `text` and 6 mm between the
// texts.
std::vector<nest::KeepOut> datum_label_keep_outs(bool show_counter_and_text, std::uint64_t n, std::string_view text);

}  // namespace kolvo::job
