// Where each field of a label run comes from in a label file. Without a mapping the header names
// the fields themselves (company, address, city, province_state_country, postal_zip, comment,
// labels; date and time ignored) and any other name is refused. A mapping (--column NAME=FROM,
// --columns FILE or a shop's built-in one) names for each field the header columns it comes from:
// `A+B` joins the values of A and B that are not blank with ", ", `A|B` takes the first alternative
// that is not blank (`A|B+C`: A, else B and C joined); with a mapping other columns are ignored.
// The field `order` names the column that tells a shop's orders apart: the rows after an order's
// first with the same value are its other items and make no label run of their own.
//
// Column names match without regard to case, blanks around them, and `_`, `-` or blanks between
// words: "Postal Zip", "postal-zip" and "postal_zip" are one name.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/problems.h"

namespace parvelt {

enum RowField : int {
  kFieldCompany,
  kFieldAddress,
  kFieldCity,
  kFieldProvince,
  kFieldPostal,
  kFieldComment,
  kFieldLabels,
  kFieldOrder,
  kFieldCount
};
inline constexpr std::array<std::string_view, kFieldCount> kFieldNames{
    "company",    "address", "city",   "province_state_country",
    "postal_zip", "comment", "labels", "order"};

// The name as matched: lower case, blanks around it gone, each run of blanks, `_` and `-` one `_`.
std::string MatchName(std::string_view name);

struct FieldSource {
  std::string text;                                    // as given, for messages
  std::vector<std::vector<std::string>> alternatives;  // matched names, joined within one
};

class ColumnMap {
 public:
  // One NAME=FROM; false, with the reason, for a field not known or a FROM with an empty name.
  bool Add(std::string_view assignment, std::string& why);
  // NAME=FROM lines; blank lines and lines beginning with # are passed over. where: "FILE:LINE: "
  // is put before the reason.
  bool AddLines(std::string_view text, const std::string& origin, std::string& why);
  bool Empty() const;

  std::array<std::optional<FieldSource>, kFieldCount> sources;
  // A built-in mapping names the columns of several versions of a shop's export: a column it
  // names that the header lacks is taken as empty (one of each field's columns must be there).
  bool lenient = false;
  std::string name;  // "shopify", or the file, for messages
};

// A mapping (or the header's own names) bound to the columns of one header.
class BoundColumns {
 public:
  // Binds the map to the header's names; problems go with the prefix "NAME:LINE: ". False when
  // there were any.
  bool Bind(const ColumnMap& map, const std::vector<std::string>& header, const std::string& at,
            Problems& problems);
  bool Has(RowField field) const { return !fields_[field].alternatives.empty(); }
  // Where the field came from when that is not its own column ("Shipping Address1+Shipping
  // Address2"), else empty.
  const std::string& From(RowField field) const { return fields_[field].from; }
  // The field's value in the record (its fields as many as the header's).
  void Value(RowField field, const std::vector<std::string>& record, std::string& out) const;
  // Columns whose header cell is empty: their values must be empty too.
  const std::vector<size_t>& Nameless() const { return nameless_; }

 private:
  struct Bound {
    std::vector<std::vector<size_t>> alternatives;
    std::string from;
  };
  bool BindOwnNames(const std::vector<std::string>& header, const std::vector<std::string>& names,
                    const std::string& at, Problems& problems);
  bool BindMap(const ColumnMap& map, const std::vector<std::string>& names, const std::string& at,
               Problems& problems);
  std::array<Bound, kFieldCount> fields_{};
  std::vector<size_t> nameless_;
};

// A built-in mapping by its name ("shopify", "woocommerce"), or nothing.
std::optional<ColumnMap> ShopMapping(std::string_view name);
// The names of the built-in mappings, for messages: "shopify or woocommerce".
std::string ShopMappingNames();

}  // namespace parvelt
