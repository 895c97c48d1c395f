#pragma once
// One libpq connection and the few calls the PostgreSQL stores make on it.
// Every value goes as a parameter, never into a statement's text, and no
// call ever writes the connection string anywhere (it may hold a password).
//
// A connection is used by one thread at a time.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

struct pg_conn;
struct pg_result;

namespace vorthune::pg {

// A serialisation failure or a deadlock: the transaction was rolled back
// and another writer got there first (the stores answer 409).
struct Conflict {};

// Anything else the server or the link refused.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One result, cleared on every path.
class Result {
 public:
  explicit Result(pg_result* r) : _r(r) {}
  ~Result();
  Result(Result&& o) noexcept : _r(std::exchange(o._r, nullptr)) {}
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  Result& operator=(Result&&) = delete;
  pg_result* get() const { return _r; }
  int rows() const;
  // The rows an INSERT, UPDATE or DELETE changed.
  int64_t changed() const;
  std::string text(int row, int column) const;
  bool isNull(int row, int column) const;
  // Throws Failure for a value that is no whole number.
  int64_t integer(int row, int column) const;

 private:
  pg_result* _r;
};

// A parameter: none is SQL NULL.
using Param = std::optional<std::string>;

// Connects; throws Failure (the server's reason, never the string given).
pg_conn* connect(const std::string& conninfo);
void disconnect(pg_conn* db);

// Runs one statement; throws Conflict or Failure.
Result run(pg_conn* db, const char* sql, std::initializer_list<Param> params = {});

// Whether a transaction is open on the connection.
bool inTransaction(pg_conn* db);
// Connects again when the link was lost (the server restarted, a proxy
// dropped it): the request that met the loss failed, the next one runs.
// Only between transactions.
void reconnectIfLost(pg_conn* db);
// Whether the link is up (as far as the last call found).
bool linked(pg_conn* db);
// Connects again (a new session, holding nothing of the old one); false,
// with libpq's reason (the host and why, never the password), when the
// server does not answer.
bool reconnect(pg_conn* db, std::string& why);
// Rolls back what is open, ignoring a failure (the link may be gone).
void rollback(pg_conn* db);

// Runs `work` in one transaction begun by `begin`, or inside the one already
// open on the connection (which then commits or rolls back). A throw rolls
// everything back; a serialisation failure or deadlock at any step, COMMIT
// included, is a Conflict.
template <class F>
auto transaction(pg_conn* db, const char* begin, F&& work) -> decltype(work()) {
  if (inTransaction(db)) return work();
  reconnectIfLost(db);
  run(db, begin);
  try {
    if constexpr (std::is_void_v<decltype(work())>) {
      work();
      run(db, "COMMIT");
    } else {
      auto out = work();
      run(db, "COMMIT");
      return out;
    }
  } catch (...) {
    rollback(db);
    throw;
  }
}

// The stores' usual transaction.
inline constexpr const char* kSerializable = "BEGIN ISOLATION LEVEL SERIALIZABLE";
// For work that takes its own row locks first: each statement then reads
// what the writers before it committed, so a locked count is a fresh one.
inline constexpr const char* kReadCommitted = "BEGIN ISOLATION LEVEL READ COMMITTED";

template <class F>
auto serializable(pg_conn* db, F&& work) -> decltype(work()) {
  return transaction(db, kSerializable, work);
}

}  // namespace vorthune::pg
