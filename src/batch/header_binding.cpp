// Binding a label file's header to the fields: by the fields' own names, or by a mapping. Each
// name is looked up once in a table, so a header of any number of columns, repeated or not, takes
// time in proportion to its length and gives one message a name.
#include <unordered_map>

#include "batch/column_map.h"
#include "batch/shown.h"

namespace parvelt {

namespace {

constexpr int kAddressFields = 5;  // company to postal_zip: a label needs a column for each

// Tests the names as spelled in the index, so the literals passed in must have the same form as
// the names the binding compares with.
bool Has(const std::unordered_map<std::string, size_t>& index, const char* name) {
  return index.contains(name);
}

// What to do about columns not known, with the shop whose export it looks like.
std::string UnknownHint(const std::unordered_map<std::string, size_t>& index) {
  std::string hint =
      "the columns of a label file are company, address, city, province_state_country, "
      "postal_zip, comment and labels (date and time are passed over); ";
  // Both columns must be there before a shop is suggested, so one stray name gives the general
  // hint. The shops are tried in turn, and a header that matches both pairs gets the first.
  if (Has(index, "shipping_address1") && Has(index, "shipping_zip")) {
    return hint + "this looks like a Shopify export: give --columns shopify";
  }
  if (Has(index, "shipping_address_1") && Has(index, "shipping_postcode")) {
    return hint + "this looks like a WooCommerce export: give --columns woocommerce";
  }
  return hint + "map other columns with --column FIELD=COLUMN or --columns FILE (or " +
         ShopMappingNames() + ")";
}

// Called only for counts above 1: 2 gives "twice", 3 gives "3 times".
std::string Times(size_t count) { return count == 2 ? "twice" : std::to_string(count) + " times"; }

}  // namespace

// names runs parallel to header: an index found in names also picks the spelling shown from
// header, so header must be at least as long.
bool BoundColumns::BindOwnNames(const std::vector<std::string>& header,
                                const std::vector<std::string>& names, const std::string& at,
                                Problems& problems) {
  struct Seen {
    size_t first = 0;
    size_t count = 0;
  };
  std::unordered_map<std::string, Seen> seen;
  std::unordered_map<std::string, size_t> index;
  // Points at keys inside seen, which stay put when an unordered_map grows. Walking it instead of
  // the map gives the messages in header order.
  std::vector<const std::string*> order;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) continue;
    // A repeat keeps the first index and only adds to the count: "city" in columns 2 and 5 ends as
    // first 2, count 2.
    auto [it, fresh] = seen.try_emplace(names[i], Seen{i, 0});
    if (fresh) order.push_back(&it->first);
    ++it->second.count;
    index.try_emplace(names[i], i);
  }
  // problems may already hold messages from elsewhere, so success means that none were added here,
  // not that there are none.
  const size_t before = problems.Count();
  bool unknown = false;
  for (const std::string* name : order) {
    const Seen& s = seen[*name];
    // The search stops short of kFieldOrder, so that field's own name is not found here and is
    // refused as unknown unless a mapping is given. A field equal to kFieldOrder after the loop
    // means no match.
    int field = 0;
    while (field < kFieldOrder && kFieldNames[static_cast<size_t>(field)] != *name) ++field;
    const bool known = field < kFieldOrder || *name == "date" || *name == "time";
    if (!known) {
      unknown = true;
      problems.Add(at + "unknown column \"" + Shown(header[s.first]) + "\"" +
                   (s.count > 1 ? " (given " + Times(s.count) + ")" : ""));
    } else if (s.count > 1) {
      problems.Add(at + "column \"" + *name + "\" given " + Times(s.count));
    }
    // A repeated column is bound as well, to its first place, so the check below does not also
    // call it missing.
    if (field < kFieldOrder) fields_[static_cast<size_t>(field)].alternatives = {{s.first}};
  }
  // Ends at the comment field: a missing labels column is allowed, and TakeLabels then takes one
  // label a row.
  for (int field = 0; field <= kFieldComment; ++field) {
    if (!Has(static_cast<RowField>(field))) {
      problems.Add(at + "no \"" + std::string(kFieldNames[static_cast<size_t>(field)]) +
                   "\" column");
    }
  }
  if (unknown) problems.Add(at + UnknownHint(index));
  return problems.Count() == before;
}

bool BoundColumns::BindMap(const ColumnMap& map, const std::vector<std::string>& names,
                           const std::string& at, Problems& problems) {
  std::unordered_map<std::string, size_t> index;
  for (size_t i = 0; i < names.size(); ++i) {
    // With a mapping, a repeated name is no problem in itself: the first column of that name is
    // used.
    if (!names[i].empty()) index.try_emplace(names[i], i);
  }
  const size_t before = problems.Count();
  for (int f = 0; f < kFieldCount; ++f) {
    const std::string own(kFieldNames[static_cast<size_t>(f)]);
    Bound& bound = fields_[static_cast<size_t>(f)];
    const std::optional<FieldSource>& source = map.sources[static_cast<size_t>(f)];
    if (!source) {
      // A field the mapping leaves out falls back on a column with its own name. The order field
      // does not, since binding it makes LabelRowReader drop successive rows with the same order
      // value; a mapping has to ask for that.
      if (index.contains(own) && f != kFieldOrder) bound.alternatives = {{index[own]}};
      if (!Has(static_cast<RowField>(f)) && f < kAddressFields) {
        problems.Add(Join(at, "no column for ", own, ": name one with --column ", own, "=COLUMN"));
      }
      continue;
    }
    for (const std::vector<std::string>& joined : source->alternatives) {
      std::vector<size_t> columns;
      for (const std::string& name : joined) {
        const auto it = index.find(name);
        if (it != index.end()) {
          // In a lenient map a missing name is passed over and the rest of its group still counts:
          // a group of two names with only the second found, in column 4, becomes {4}.
          columns.push_back(it->second);
        } else if (!map.lenient) {
          problems.Add(Join(at, "no column \"", Shown(name), "\" for ", own, " (",
                            Shown(source->text), ")"));
        }
      }
      if (!columns.empty()) bound.alternatives.push_back(std::move(columns));
    }
    // The strict case has already named each missing column above. A lenient map says only that an
    // address field found nothing at all.
    if (!Has(static_cast<RowField>(f)) && map.lenient && f < kAddressFields) {
      problems.Add(Join(at, "no column for ", own, ": the ", map.name, " mapping takes it from ",
                        Shown(source->text)));
    }
    // Kept only when the source differs from the field's own name, so that messages can add the
    // column the user knows it by.
    if (MatchName(source->text) != own) bound.from = Shown(source->text);
  }
  return problems.Count() == before;
}

}  // namespace parvelt
