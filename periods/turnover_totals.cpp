/*
 * Keeps the postings whose rounded account pair was registered and folds them into one sum per
 * asset and pair. AddPair has to run before Read, because Read drops postings of other pairs and
 * does no work when no pair is known. Read fills the entries and hands them to SumByAsset, which
 * sorts and folds them in place; Of then finds an asset's slice and Sum picks one pair out of it.
 * Lookups depend on that sort order and share finger_, so Of changes the object although the
 * totals stay as they are.
 */
#include "periods/turnover_totals.h"

#include <algorithm>
#include <cmath>

#include "runtime/value/number_rules.h"

namespace velt {

// Pairs are only appended, so an index once returned stays valid and can serve as the entry's pair
// tag.
int TurnoverTotals::AddPair(double debet, double kredit) {
  for (std::size_t i = 0; i < debet_.size(); ++i)
    if (debet_[i] == debet && kredit_[i] == kredit) return static_cast<int>(i);
  debet_.push_back(debet);
  kredit_.push_back(kredit);
  return static_cast<int>(debet_.size() - 1);
}

bool TurnoverTotals::Read(Context& ctx, WorkArea& ob, int f_number, int f_debet, int f_kredit,
                          int f_summa, int account_decimals) {
  entries_.clear();
  finger_ = 0;
  if (debet_.empty()) return true;  // no formula asks for a turnover
  // The pair within the order while read: room for both, else a stable sort.
  const bool by_order =
      ob.RecCount() < kMaxOrder && debet_.size() <= (std::size_t{1} << kPairBits);
  entries_.reserve(ob.RecCount());
  std::size_t position = 0;
  bool ok = ctx.Check([&] { return ob.GoTop(); });
  while (ok && !ob.Eof()) {
    const double d = RoundHalfAway(ob.GetNum(f_debet), account_decimals);
    const double k = RoundHalfAway(ob.GetNum(f_kredit), account_decimals);
    for (std::size_t p = 0; p < debet_.size(); ++p) {
      if (debet_[p] != d || kredit_[p] != k) continue;
      const double number = ob.GetNum(f_number);
      // A number that compares with nothing is never found.
      if (number == number) {
        // Position 3 with pair 2 packs to 3 * 256 + 2 = 770, so one integer compare restores table
        // order without a stable sort.
        const uint32_t order = by_order ? static_cast<uint32_t>(position << kPairBits | p)
                                        : static_cast<uint32_t>(p);
        entries_.push_back({number == 0 ? 0.0 : number, ob.GetNum(f_summa), order});
      }
      break;
    }
    ++position;
    ok = ctx.Check([&] { return ob.Skip(1); });
  }
  // Runs after a failed skip too, so the entries are sorted and folded even when Read returns
  // false.
  SumByAsset(by_order);
  return ok;
}

void TurnoverTotals::SumByAsset(bool by_order) {
  // By asset, each asset's postings in table order.
  if (by_order) {
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
      return a.number < b.number || (a.number == b.number && a.order < b.order);
    });
  } else {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.number < b.number; });
  }
  // The mask strips the position: 770 & 255 gives pair 2. In the other mode order already is the
  // pair.
  const uint32_t pair_mask = by_order ? (uint32_t{1} << kPairBits) - 1 : ~uint32_t{0};
  // One entry per asset and pair, in place: an asset's pairs are few.
  std::size_t out = 0;
  std::size_t i = 0;
  // out never passes i, so a folded entry never overwrites a posting that is still unread.
  while (i < entries_.size()) {
    const std::size_t asset_out = out;
    const double number = entries_[i].number;
    for (; i < entries_.size() && entries_[i].number == number; ++i) {
      const uint32_t pair = entries_[i].order & pair_mask;
      const double sum = entries_[i].sum;
      std::size_t j = asset_out;
      while (j < out && entries_[j].order != pair) ++j;
      if (j < out) {
        entries_[j].sum += sum;
      } else {
        entries_[out++] = {number, 0.0 + sum, pair};
      }
    }
  }
  entries_.resize(out);
}

TurnoverTotals::Range TurnoverTotals::Of(double number) {
  const std::size_t n = entries_.size();
  if (n == 0 || number != number) return {};
  std::size_t lo = 0, hi = n;
  // Galloping from the finger: the next asset is mostly just after it.
  if (finger_ < n && !(number < entries_[finger_].number)) {
    lo = finger_;
    std::size_t step = 1;
    while (lo + step < n && entries_[lo + step].number < number) {
      lo += step;
      step *= 2;
    }
    // The probe that stopped may itself be the match, hence + 1. From finger 10 to a target at 15,
    // probes 11 and 13 are below and 17 is not, so the search covers 13 to 17.
    hi = std::min(n, lo + step + 1);
  }
  auto below = [](const Entry& e, double x) { return e.number < x; };
  const std::size_t first = static_cast<std::size_t>(
      std::lower_bound(entries_.begin() + static_cast<std::ptrdiff_t>(lo),
                       entries_.begin() + static_cast<std::ptrdiff_t>(hi), number, below) -
      entries_.begin());
  std::size_t last = first;
  while (last < n && entries_[last].number == number) ++last;
  // Set after a miss as well: the finger then rests where the number would have stood, ready for
  // the next larger one.
  finger_ = last;
  return {first, last};
}

bool TurnoverTotals::Sum(Range r, int pair, double* sum) const {
  for (std::size_t i = r.first; i < r.last; ++i)
    if (entries_[i].order == static_cast<uint32_t>(pair)) {
      *sum = entries_[i].sum;
      return true;
    }
  return false;
}

}  // namespace velt
