/*
 * Carries statements and their answers between the stores and libpq, and sorts refusals into the
 * two kinds the stores tell apart. Statements go through `run`, which hands back a `Result` owning
 * libpq's answer, or throws `Conflict` when another writer came first and `Failure` otherwise. The
 * header's transaction template uses `inTransaction` to join a transaction already open, and
 * `rollback` after a throw.
 */
#include "save/postgres_connection.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstring>
#include <vector>

namespace vorthune::pg {

Result::~Result() { PQclear(_r); }
int Result::rows() const { return PQntuples(_r); }
// For a statement that reports no row count libpq gives an empty text, which leaves the count at
// 0.
int64_t Result::changed() const {
  const char* n = PQcmdTuples(_r);
  int64_t v = 0;
  std::from_chars(n, n + std::strlen(n), v);
  return v;
}
std::string Result::text(int row, int column) const { return PQgetvalue(_r, row, column); }
bool Result::isNull(int row, int column) const { return PQgetisnull(_r, row, column) != 0; }
int64_t Result::integer(int row, int column) const {
  const char* v = PQgetvalue(_r, row, column);
  int64_t out = 0;
  const char* end = v + std::strlen(v);
  auto [p, ec] = std::from_chars(v, end, out);
  // The whole text has to parse: "1.5" stops at the point and throws, and so does SQL NULL, which
  // libpq hands over as an empty text.
  if (ec != std::errc() || p != end) throw Failure(std::string("not a whole number: ") + v);
  return out;
}

pg_conn* connect(const std::string& conninfo) {
  // libpq's parse error quotes the text around the fault, which may be the
  // password: say only that it does not parse.
  char* parseError = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &parseError);
  if (parseError) PQfreemem(parseError);
  if (!options) throw Failure("the connection string does not parse");
  PQconninfoFree(options);
  PGconn* db = PQconnectdb(conninfo.c_str());
  if (!db || PQstatus(db) != CONNECTION_OK) {
    // libpq's message names the host and the reason, never the password.
    const std::string why = db ? PQerrorMessage(db) : "out of memory";
    // libpq can return a connection object even when connecting failed, so it is freed here, after
    // its message was copied.
    PQfinish(db);
    throw Failure(why);
  }
  return db;
}

void disconnect(pg_conn* db) { PQfinish(db); }

namespace {
bool serialisationFailure(const PGresult* r) {
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  // 40001: could not serialise; 40P01: deadlock detected; 23505: another
  // writer inserted the same key first.
  return state && (std::strcmp(state, "40001") == 0 || std::strcmp(state, "40P01") == 0 ||
                   std::strcmp(state, "23505") == 0);
}
}  // namespace

Result run(pg_conn* db, const char* sql, std::initializer_list<Param> params) {
  std::vector<const char*> values;
  // These pointers reach into the caller's parameters, which live until the call is over; a null
  // pointer is sent as SQL NULL.
  for (const Param& p : params) values.push_back(p ? p->c_str() : nullptr);
  Result r(PQexecParams(db, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
  const ExecStatusType s = PQresultStatus(r.get());
  if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK) return r;
  if (serialisationFailure(r.get())) throw Conflict{};
  throw Failure(PQerrorMessage(db));
}

bool inTransaction(pg_conn* db) {
  const PGTransactionStatusType s = PQtransactionStatus(db);
  // A transaction that met an error still counts as open until it is rolled back.
  return s == PQTRANS_INTRANS || s == PQTRANS_INERROR;
}

void reconnectIfLost(pg_conn* db) {
  if (PQstatus(db) == CONNECTION_BAD) PQreset(db);
}

bool linked(pg_conn* db) { return PQstatus(db) == CONNECTION_OK; }

bool reconnect(pg_conn* db, std::string& why) {
  PQreset(db);
  if (linked(db)) return true;
  why = PQerrorMessage(db);
  while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
  return false;
}

void rollback(pg_conn* db) { PQclear(PQexec(db, "ROLLBACK")); }

}  // namespace vorthune::pg
