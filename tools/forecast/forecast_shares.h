// The forecast shared out among processes: the asset table cut into runs of
// records, each forecast by a process of its own on a scratch copy holding
// only its run, month by month as one process would, and the figures put
// together in record order as the months come in.
//
// The months of one asset depend on that asset's own record and postings
// alone when the register's inventory numbers are all different (the
// postings are found by number) and every formula of the computation table
// reads only the asset's fields, SUMMA and what the formula itself assigned
// before (the formula language has no function that reads another record).
// Where that cannot be told from the texts, one process does it all.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/forecast/forecaster.h"

namespace velt::tools {

struct ShareOfWork {
  uint32_t first = 0, end = 0;  // records [first, end), 1-based
};

// The shares for `opt`; empty when one process should do the work (a small
// register, one processor, repeated numbers, a formula that might read
// beyond its asset).
std::vector<ShareOfWork> PlanShares(const ForecastOptions& opt);

// Forecasts each share with `one` (the forecast of one process) in a child
// process, feeding `sink` in the order one process would.
using OneProcessForecast = ForecastResult (*)(const ForecastOptions&, ForecastSink&);
ForecastResult ForecastInShares(const ForecastOptions& opt, const std::vector<ShareOfWork>& shares,
                                ForecastSink& sink, OneProcessForecast one);

}  // namespace velt::tools
