// One asset month by month over every month directory of the working
// directory (YYYY.MM, as the archive lists them): its card's figures at the
// start of each month and that month's postings. The asset is known by its
// inventory number in every month. Tables are opened shared and read-only
// and closed again; nothing is written. The open month is read from the
// card itself (area 1, which holds its table), so what the card shows now
// is what the history shows for it.
#pragma once

#include <string>
#include <vector>

#include "runtime/expr/context.h"
#include "runtime/value/date.h"

namespace velt {

struct HistoryPosting {
  double debet = 0, kredit = 0, summa = 0;
  friend bool operator==(const HistoryPosting&, const HistoryPosting&) = default;
};

struct HistoryMonth {
  Date month;  // its first day
  double debet = 0, kredit = 0, saldo = 0, division = 0;
  // The postings crediting the depreciation account (I->KREDIT), summed.
  double charge = 0;
  // The first month on disk in which the asset has a card.
  bool first = false;
  // Every posting of the asset that month, in record order.
  std::vector<HistoryPosting> postings;
  // Those that are not a charge: receipts, disposals, transfers.
  std::vector<HistoryPosting> Others(double depreciation_account) const;
};

struct AssetHistory {
  double number = 0;
  double depreciation_account = 0;  // I->KREDIT
  std::vector<HistoryMonth> months;  // newest first; months without its card left out
  std::vector<std::string> unread;   // month directories whose tables could not be read
};

// The history of the current asset of area 1. The current area, area 1's
// record and order stay as they are; area 8 is used and closed.
AssetHistory LoadAssetHistory(Context& ctx);

}  // namespace velt
