#pragma once
// A client runtime that is always the authority with its gate open, as solo
// play is: every intent goes to `submitLocal`, nothing is sent away.
#include <memory>

#include "sim/client_runtime.h"

namespace vorthune::test {

inline std::shared_ptr<ClientRuntime> localClientRuntime(ClientRuntime::Submit submitLocal,
                                                         ClientRuntime::Reconcile reconcileLocal = nullptr) {
  return std::make_shared<ClientRuntime>([] { return true; }, std::move(submitLocal), nullptr,
                                         std::move(reconcileLocal), [] { return true; });
}

}  // namespace vorthune::test
