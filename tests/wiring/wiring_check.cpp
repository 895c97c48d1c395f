/*
 * Judges a walk of ports against the two list files and reports the outcome. Both files are read
 * afresh for each check and merged into one map keyed by port path; a walked port then lands in
 * one of the verdict's three groups or, when it is set and unlisted, in none. The assertion saves
 * the walked names, prints the verdict and fails on the unlisted ports alone.
 */
#include "wiring/wiring_check.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace wiring {
namespace {

void readList(const std::string& file, bool pending, std::string_view way, std::map<std::string, Listed>& out) {
  std::ifstream in(std::string(VORTHUNE_WIRING_LISTS) + "/" + file);
  if (!in) throw std::runtime_error("cannot read the wiring list " + file);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string lineWay, path, reason;
    words >> lineWay >> path;
    // The reason is the rest of the line, spaces included. A line of only two words leaves it
    // empty and throws below.
    std::getline(words >> std::ws, reason);
    if (path.empty() || reason.empty())
      throw std::runtime_error(file + ":" + std::to_string(number) + ": want \"<way> <port> <reason>\"");
    // One entry per path: a later matching line replaces an earlier one, be it a "*" line or the
    // way's own.
    if (lineWay == "*" || lineWay == way) out[path] = {reason, pending};
  }
}

}  // namespace

std::map<std::string, Listed> listsFor(std::string_view way) {
  std::map<std::string, Listed> out;
  // The order decides for a path on both lists: the second read overwrites the first, so the port
  // loses its pending mark.
  readList("wiring-pending.txt", true, way, out);
  readList("empty-ports.txt", false, way, out);
  return out;
}

Verdict check(const Walk& walk, std::string_view way) {
  const auto listed = listsFor(way);
  Verdict v;
  for (const auto& s : walk.states()) {
    auto it = listed.find(s.path);
    if (s.set) {
      if (it != listed.end()) v.stale.push_back(s.path);
    } else if (it == listed.end()) {
      v.unlisted.push_back(s.path);
    } else {
      v.accepted.push_back(s.path + (it->second.pending ? "  [pending] " : "  ") + it->second.reason);
    }
  }
  return v;
}

std::string describe(const Verdict& v, std::string_view way) {
  std::string out;
  for (const auto& p : v.unlisted) out += std::string(way) + " " + p + "  EMPTY, on no list\n";
  for (const auto& p : v.accepted) out += std::string(way) + " " + p + "\n";
  for (const auto& p : v.stale) out += std::string(way) + " " + p + "  set now: its list line can go\n";
  return out;
}

void writeWalkedMembers(const Walk& walk, std::string_view way) {
  const std::filesystem::path dir(VORTHUNE_WIRING_WALKED);
  std::filesystem::create_directories(dir);
  std::set<std::string> members;
  // An entry without a member name goes into the paths file only.
  for (const auto& s : walk.states())
    if (!s.member.empty()) members.insert(s.member);
  std::ofstream out(dir / (std::string(way) + ".txt"));
  for (const auto& m : members) out << m << "\n";
  // The paths too, so a list line naming a port no walk reaches is found.
  std::set<std::string> paths;
  for (const auto& s : walk.states()) paths.insert(s.path);
  std::ofstream pathsOut(dir / (std::string(way) + ".paths.txt"));
  for (const auto& p : paths) pathsOut << p << "\n";
}

::testing::AssertionResult everyPortWired(const Walk& walk, std::string_view way) {
  // Written before the check, so the files are there even when a list cannot be read and the check
  // throws.
  writeWalkedMembers(walk, way);
  const Verdict v = check(walk, way);
  std::cout << describe(v, way);
  if (v.unlisted.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "ports left empty in the " << way
                                       << " composition (wire them, or list them with a reason):\n"
                                       << describe({v.unlisted, {}, {}}, way);
}

}  // namespace wiring
