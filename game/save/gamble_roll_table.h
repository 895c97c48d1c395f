#pragma once
// The account-wide count of gamble rolls a day, kept in a store so that a
// restarted server still knows the day's count and servers sharing one
// database count against one cap. One row a claimed roll: (account, request
// id) and its day. A claim is one transaction: the account's days before
// yesterday go, a known request id is granted again without counting, else
// the roll is counted when the day's count is under the cap.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/runtime/future.h"

namespace vorthune {

class CharacterSheetStore;

struct GambleRollClaim {
  bool granted = false;
  int64_t rolls = 0;  // the account's rolls of the day, this one counted
};

// The claim's rule over one store's reads and writes, all inside the one
// transaction the store runs it in: `forgetBeforeYesterday()`,
// `countToday()`, `known()` (the request id is counted already, on any kept
// day) and `add()`.
template <class Forget, class Count, class Known, class Add>
GambleRollClaim claimGambleRoll(int64_t dailyCap, Forget forgetBeforeYesterday, Count countToday, Known known,
                                Add add) {
  forgetBeforeYesterday();
  const int64_t today = countToday();
  if (known()) return {true, today};
  if (today >= dailyCap) return {false, today};
  add();
  return {true, today + 1};
}

class GambleRollTable {
 public:
  virtual ~GambleRollTable() = default;
  // On the store's thread. A store that refuses throws SheetStoreException
  // and counts nothing.
  virtual engine::Future<GambleRollClaim> claim(std::string accountId, int64_t dailyCap, int64_t day,
                                                std::string requestId) = 0;
  // The claimed roll given back, whatever day it was made for.
  virtual engine::Future<void> release(std::string accountId, std::string requestId) = 0;

  // The table in the SQLite file the sheets are kept in, on its thread; none
  // for a store that keeps no file.
  static std::unique_ptr<GambleRollTable> besideSheets(CharacterSheetStore& sheets);
};

}  // namespace vorthune
