#pragma once

#include <set>
#include <string>
#include <string_view>

namespace cellfont {

// The names the C exports give a font's arrays and records. A header may be
// compiled as C or as C++ with every other header of the run, so a name is an
// identifier in both, one that neither language keeps for itself, and one that
// no other font of the run has.

// A C identifier for `text` (a font's file name without ".ttf" and what the
// export adds, such as "_16x16"): every character but ASCII letters and
// digits made '_', whatever its bytes, one stray byte likewise; a run of '_'
// made one and a leading '_' dropped (C keeps names starting with '_' at file
// scope and C++ every name holding "__"); "font_" before a name that would
// start with a digit, be empty or be a keyword of either language.
// "TerminusTTF-4.46.0_8x16" gives "TerminusTTF_4_46_0_8x16", "_16x16"
// "font_16x16", "1lead_16x16" "font_1lead_16x16".
std::string CIdentifier(std::string_view text);

// The names a run has given: each export keeps one, so that every header of a
// run can be included together.
class CNameRegistry {
 public:
  // `wanted` when no font of the run has it, else the first of "<wanted>_2",
  // "<wanted>_3", ... that none has.
  std::string Unused(const std::string& wanted) const;
  // Marks `name` as given.
  void Take(const std::string& name) { taken_.insert(name); }

 private:
  std::set<std::string> taken_;
};

}  // namespace cellfont
