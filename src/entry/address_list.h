// The distinct Ship-To addresses of earlier label runs, for the recall at the Ship-To screen.
//
// An address is its six lines joined by the separator the log puts between quoted items
// (`","`), so a log line's own bytes from the company to the comment are its address as they
// stand, and an address is noted without being split or copied unless it is new. Each distinct
// address is kept once, in one store, with the number of the last time it was noted: the list is
// filled oldest first and read newest first. Only addresses a typed run could have made are
// offered (every line one to its limit of " " to "~", none "END"), since a recalled address is
// printed and logged as a typed one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace parvelt {

inline constexpr std::string_view kItemJoin = "\",\"";

class AddressList {
 public:
  // Notes one address (its six lines joined by kItemJoin); an address noted before moves to the
  // front.
  void Note(std::string_view joined);
  // Ends the noting: the addresses that may be offered, newest first.
  void Finish();
  size_t Size() const { return order_.size(); }
  // Address i of the finished list (0 the newest): its six lines.
  std::array<std::string_view, 6> Lines(size_t i) const;
  // The finished list's addresses whose company holds text, without regard to case, newest
  // first, as indices for Lines.
  void Matching(std::string_view text, std::vector<uint32_t>& out) const;
  // How many addresses were noted before Finish, offered or not (for the benchmark).
  size_t Distinct() const { return entries_.size(); }

 private:
  struct Entry {
    uint64_t hash;
    uint32_t offset;  // in store_
    uint32_t length;
    uint64_t seen;  // the number of the last note of it
  };
  void Grow();
  std::string_view Text(const Entry& e) const { return {store_.data() + e.offset, e.length}; }

  std::string store_;            // every distinct address, one after the other
  std::vector<Entry> entries_;   // in the order first noted
  std::vector<uint64_t> slots_;  // open addressing: the hash's top half, entry index + 1
  uint64_t notes_ = 0;
  std::vector<uint32_t> order_;      // after Finish: the offered entries, newest first
  std::string companies_;            // after Finish: each offered company in lower case, then a 0
  std::vector<uint32_t> companyAt_;  // where each of order_'s companies starts in companies_
};

}  // namespace parvelt
