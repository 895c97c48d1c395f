#pragma once
// The text a failure is reported with: the exception's what(), or
// "unknown error" for anything that is not a std::exception.
#include <exception>
#include <string>

namespace vorthune {

inline std::string errorText(std::exception_ptr e) {
  if (!e) return "unknown error";
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return x.what();
  } catch (...) {
    return "unknown error";
  }
}

// The same for the exception being handled; call it inside a catch block.
inline std::string describeCurrentException() { return errorText(std::current_exception()); }

}  // namespace vorthune
