// The mappings of the two most common shop exports, chosen by --columns shopify or woocommerce.
// Each is the text of a --columns file, made from the shop's published export columns:
//
// Shopify (Orders > Export, "CSV for Excel, Numbers, or other spreadsheet programs"): one row a
// line item; the order's number (Name, "#1001") on every row, the Shipping columns on its first.
// WooCommerce (the Customer/Order CSV Export's order format): shipping_* columns, order_id and
// order_number, one row an order or one a line item with the order's columns repeated.
//
// The company line is the shipping company, else the person's name; the comment line holds the
// order's number, so that a label can be told to its order.
#include <array>

#include "batch/column_map.h"

namespace parvelt {

namespace {

struct Shop {
  std::string_view name;
  std::string_view mapping;
};

constexpr std::array<Shop, 2> kShops{{
    {"shopify",
     "company = Shipping Company | Shipping Name\n"
     "address = Shipping Address1 + Shipping Address2\n"
     "city = Shipping City\n"
     "province_state_country = Shipping Province + Shipping Country\n"
     "postal_zip = Shipping Zip\n"
     "comment = Name\n"
     "order = Name\n"},
    {"woocommerce",
     "company = shipping_company | shipping_full_name | shipping_last_name + shipping_first_name\n"
     "address = shipping_address_1 + shipping_address_2\n"
     "city = shipping_city\n"
     "province_state_country = shipping_state + shipping_country\n"
     "postal_zip = shipping_postcode\n"
     "comment = order_number | order_id\n"
     "order = order_id | order_number\n"},
}};

}  // namespace

std::optional<ColumnMap> ShopMapping(std::string_view name) {
  for (const Shop& shop : kShops) {
    if (shop.name != name) continue;
    ColumnMap map;
    std::string why;
    map.AddLines(shop.mapping, std::string(shop.name), why);
    map.lenient = true;
    map.name = std::string(shop.name);
    return map;
  }
  return std::nullopt;
}

std::string ShopMappingNames() {
  std::string names;
  for (const Shop& shop : kShops) names += (names.empty() ? "" : " or ") + std::string(shop.name);
  return names;
}

}  // namespace parvelt
