// The problems a check finds, said as they are found so that a file of any size takes the same
// memory: the first kProblemsListed go to standard error (or are kept, for a caller that wants
// them), the rest are only counted.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace parvelt {

// The parts one after the other: a message of several texts, built in one string.
template <typename... Parts>
std::string Join(const Parts&... parts) {
  std::string out;
  (out.append(std::string_view(parts)), ...);
  return out;
}

inline constexpr size_t kProblemsListed = 100;

class Problems {
 public:
  // Said on err; with none, kept in Kept().
  explicit Problems(std::ostream* err) : err_(err) {}
  void Add(const std::string& text);
  size_t Count() const { return count_; }
  bool Any() const { return count_ > 0; }
  const std::vector<std::string>& Kept() const { return kept_; }
  // "parvelt: NAME: 20 more problems not listed", when there were more.
  void SayUnlisted(const std::string& shownName);

 private:
  std::ostream* err_;
  size_t count_ = 0;
  std::vector<std::string> kept_;
};

}  // namespace parvelt
