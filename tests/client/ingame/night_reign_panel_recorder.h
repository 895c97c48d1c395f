#pragma once
// The Zorer Iziru panel's world for tests: the hero's gold and rebirths are
// fields, every request is counted and goes out while `delivered` holds.
// It is the panel's world while it lives.
#include <cstdint>
#include <vector>

#include "components/ui/night_reign/night_reign_client.h"

namespace vorthune::reigntest {

struct NightReignPanelRecorder final : NightReignPanelWorld {
  int64_t heroGold = 0, heroRebirths = 0;
  bool delivered = true;
  std::vector<int64_t> enlisted;
  int cancels = 0, statusAsks = 0;

  NightReignPanelRecorder() { nightReignPanelPorts().world = this; }
  ~NightReignPanelRecorder() override { nightReignPanelPorts() = {}; }
  NightReignPanelRecorder(const NightReignPanelRecorder&) = delete;
  NightReignPanelRecorder& operator=(const NightReignPanelRecorder&) = delete;

  bool enlist(int64_t tierIndex) override {
    enlisted.push_back(tierIndex);
    return delivered;
  }
  bool cancel() override {
    ++cancels;
    return delivered;
  }
  bool requestStatus() override {
    ++statusAsks;
    return delivered;
  }
  int64_t gold() const override { return heroGold; }
  int64_t rebirths() const override { return heroRebirths; }
};

}  // namespace vorthune::reigntest
