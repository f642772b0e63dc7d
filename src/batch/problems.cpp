/*
 * Both methods share one counter: Add advances it for every problem but passes on only the first
 * kProblemsListed, so SayUnlisted, called after the last Add, can give the difference.
 */
#include "batch/problems.h"

#include <ostream>

namespace parvelt {

void Problems::Add(const std::string& text) {
  if (count_++ >= kProblemsListed) return;
  if (err_ != nullptr) {
    *err_ << text << '\n';
  } else {
    kept_.push_back(text);
  }
}

void Problems::SayUnlisted(const std::string& shownName) {
  if (count_ <= kProblemsListed) return;
  const std::string text = "parvelt: " + shownName + ": " +
                           std::to_string(count_ - kProblemsListed) + " more problems not listed";
  if (err_ != nullptr) {
    *err_ << text << '\n';
  } else {
    kept_.push_back(text);
  }
}

}  // namespace parvelt
