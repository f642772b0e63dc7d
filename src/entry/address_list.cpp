#include "entry/address_list.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "entry/shipto.h"

namespace parvelt {

namespace {

// A hash of the address's bytes sixteen at a time in two lanes that do not wait for each other:
// a log of a million records notes a million addresses, most of them seen before, so the hash
// and one compare are most of the cost of a note.
uint64_t HashOf(std::string_view text) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ULL;
  constexpr uint64_t kOther = 0xC2B2AE3D27D4EB4FULL;
  uint64_t a = text.size() * kMul;
  uint64_t b = text.size() ^ kOther;
  size_t i = 0;
  for (; i + 16 <= text.size(); i += 16) {
    uint64_t words[2];
    std::memcpy(words, text.data() + i, 16);
    a = (a ^ words[0]) * kMul;
    b = (b ^ words[1]) * kOther;
    a ^= a >> 29;
    b ^= b >> 31;
  }
  uint64_t tail[2] = {0, 0};
  std::memcpy(tail, text.data() + i, text.size() - i);
  a = (a ^ tail[0]) * kMul;
  b = (b ^ tail[1]) * kOther;
  const uint64_t h = (a ^ (b >> 17) ^ (b << 47)) * kMul;
  return h ^ (h >> 32);
}

std::array<std::string_view, 6> Split(std::string_view joined) {
  std::array<std::string_view, 6> lines{};
  for (size_t k = 0; k < 5; ++k) {
    const size_t at = joined.find(kItemJoin);
    if (at == std::string_view::npos) return {};
    lines[k] = joined.substr(0, at);
    joined.remove_prefix(at + kItemJoin.size());
  }
  if (joined.find('"') != std::string_view::npos) return {};
  lines[5] = joined;
  return lines;
}

// Whether the lines are what the Ship-To screen lets a typed run log.
bool Offerable(const std::array<std::string_view, 6>& lines) {
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string_view line = lines[k];
    if (line.empty() || line.size() > static_cast<size_t>(kShipToLimits[k])) return false;
    if (IsEndLine(line)) return false;
    for (char ch : line) {
      if (ch < ' ' || ch > '~' || ch == '"') return false;
    }
  }
  return true;
}

char Lower(char ch) { return static_cast<char>(std::tolower(static_cast<unsigned char>(ch))); }

}  // namespace

// A slot holds the hash's top half beside the entry's number (plus one; 0 is a free slot), so a
// probe that meets another address seldom reads the entry.
void AddressList::Note(std::string_view joined) {
  if (entries_.size() * 2 >= slots_.size()) Grow();
  const uint64_t hash = HashOf(joined);
  const uint64_t tag = hash & ~uint64_t{0xFFFFFFFF};
  const size_t mask = slots_.size() - 1;
  for (size_t s = hash & mask;; s = (s + 1) & mask) {
    const uint64_t slot = slots_[s];
    if (slot == 0) {
      entries_.push_back({hash, static_cast<uint32_t>(store_.size()),
                          static_cast<uint32_t>(joined.size()), notes_++});
      store_.append(joined);
      slots_[s] = tag | entries_.size();
      return;
    }
    if ((slot & ~uint64_t{0xFFFFFFFF}) != tag) continue;
    Entry& e = entries_[(slot & 0xFFFFFFFF) - 1];
    if (e.hash == hash && Text(e) == joined) {
      e.seen = notes_++;
      return;
    }
  }
}

void AddressList::Grow() {
  slots_.assign(std::max<size_t>(slots_.size() * 2, 1024), 0);
  const size_t mask = slots_.size() - 1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    size_t s = entries_[i].hash & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = (entries_[i].hash & ~uint64_t{0xFFFFFFFF}) | (i + 1);
  }
}

void AddressList::Finish() {
  slots_ = {};
  order_.clear();
  for (uint32_t i = 0; i < entries_.size(); ++i) {
    if (Offerable(Split(Text(entries_[i])))) order_.push_back(i);
  }
  std::sort(order_.begin(), order_.end(),
            [&](uint32_t a, uint32_t b) { return entries_[a].seen > entries_[b].seen; });
  companies_.clear();
  companyAt_.clear();
  for (uint32_t i : order_) {
    companyAt_.push_back(static_cast<uint32_t>(companies_.size()));
    const std::array<std::string_view, 6> lines = Split(Text(entries_[i]));
    for (char ch : lines[0]) companies_ += Lower(ch);
    companies_ += '\0';
  }
}

std::array<std::string_view, 6> AddressList::Lines(size_t i) const {
  return Split(Text(entries_[order_[i]]));
}

void AddressList::Matching(std::string_view text, std::vector<uint32_t>& out) const {
  out.clear();
  std::string needle;
  for (char ch : text) needle += Lower(ch);
  for (uint32_t i = 0; i < order_.size(); ++i) {
    const char* company = companies_.data() + companyAt_[i];
    if (needle.empty() || std::strstr(company, needle.c_str()) != nullptr) out.push_back(i);
  }
}

}  // namespace parvelt
