// The closed month's turnover of each asset on the account pairs that the
// carry-over formulas name, summed over the asset's postings of each pair in
// table order (the first taken as 0 + it, so -0 reads as 0).
//
// Only the named pairs are kept, one compact entry per posting while the
// table is read, then sorted by asset and summed in place: memory follows
// the postings that matter, once, whatever the size of the register.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/expr/context.h"

namespace velt {

class TurnoverTotals {
 public:
  // The index of the pair (debet, kredit), added when new. Accounts are
  // compared as given (rounded by the caller as the index rounds them).
  int AddPair(double debet, double kredit);

  // Reads every posting of the table open in `ob`; the accounts rounded to
  // `account_decimals`. False when a skip failed (the handler defaulted).
  bool Read(Context& ctx, WorkArea& ob, int f_number, int f_debet, int f_kredit, int f_summa,
            int account_decimals);

  // The asset's entries, found from where the last lookup ended when the
  // assets come in rising number order. Empty when it has none.
  struct Range {
    std::size_t first = 0, last = 0;
  };
  Range Of(double number);
  // The asset's turnover of `pair`; false when it has no posting there.
  bool Sum(Range r, int pair, double* sum) const;

 private:
#pragma pack(push, 4)
  struct Entry {
    double number;
    double sum;
    uint32_t order;  // table position << 8 | pair while read; then the pair
  };
#pragma pack(pop)
  static constexpr uint32_t kPairBits = 8;
  static constexpr std::size_t kMaxOrder = std::size_t{1} << (32 - kPairBits);
  void SumByAsset(bool by_order);

  std::vector<double> debet_, kredit_;
  std::vector<Entry> entries_;
  std::size_t finger_ = 0;
};

}  // namespace velt
