// Shops' order exports with their built-in mappings: files with the columns of the shops'
// published export formats (more than forty, an order over several rows, an empty company, a
// second address line) print and log what the mapped lines typed at the screens print and log.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch/batch_run.h"
#include "support/rig.h"

namespace parvelt::test {
namespace {

// Shopify's order export, in its published order.
const std::vector<std::string> kShopifyColumns = {"Name",
                                                  "Email",
                                                  "Financial Status",
                                                  "Paid at",
                                                  "Fulfillment Status",
                                                  "Fulfilled at",
                                                  "Accepts Marketing",
                                                  "Currency",
                                                  "Subtotal",
                                                  "Shipping",
                                                  "Taxes",
                                                  "Total",
                                                  "Discount Code",
                                                  "Discount Amount",
                                                  "Shipping Method",
                                                  "Created at",
                                                  "Lineitem quantity",
                                                  "Lineitem name",
                                                  "Lineitem price",
                                                  "Lineitem compare at price",
                                                  "Lineitem sku",
                                                  "Lineitem requires shipping",
                                                  "Lineitem taxable",
                                                  "Lineitem fulfillment status",
                                                  "Billing Name",
                                                  "Billing Street",
                                                  "Billing Address1",
                                                  "Billing Address2",
                                                  "Billing Company",
                                                  "Billing City",
                                                  "Billing Zip",
                                                  "Billing Province",
                                                  "Billing Country",
                                                  "Billing Phone",
                                                  "Shipping Name",
                                                  "Shipping Street",
                                                  "Shipping Address1",
                                                  "Shipping Address2",
                                                  "Shipping Company",
                                                  "Shipping City",
                                                  "Shipping Zip",
                                                  "Shipping Province",
                                                  "Shipping Country",
                                                  "Shipping Phone",
                                                  "Notes",
                                                  "Note Attributes",
                                                  "Cancelled at",
                                                  "Payment Method",
                                                  "Payment Reference",
                                                  "Refunded Amount",
                                                  "Vendor",
                                                  "Id",
                                                  "Tags",
                                                  "Risk Level",
                                                  "Source",
                                                  "Lineitem discount",
                                                  "Tax 1 Name",
                                                  "Tax 1 Value",
                                                  "Phone",
                                                  "Receipt Number",
                                                  "Duties",
                                                  "Billing Province Name",
                                                  "Shipping Province Name"};

// The Customer/Order CSV Export's order columns (one row a line item).
const std::vector<std::string> kWooColumns = {"order_id",           "order_number",
                                              "order_date",         "status",
                                              "shipping_total",     "shipping_tax_total",
                                              "fee_total",          "fee_tax_total",
                                              "tax_total",          "discount_total",
                                              "order_total",        "refunded_total",
                                              "order_currency",     "payment_method",
                                              "shipping_method",    "customer_id",
                                              "billing_first_name", "billing_last_name",
                                              "billing_company",    "billing_email",
                                              "billing_phone",      "billing_address_1",
                                              "billing_address_2",  "billing_postcode",
                                              "billing_city",       "billing_state",
                                              "billing_country",    "shipping_first_name",
                                              "shipping_last_name", "shipping_address_1",
                                              "shipping_address_2", "shipping_postcode",
                                              "shipping_city",      "shipping_state",
                                              "shipping_country",   "shipping_company",
                                              "customer_note",      "item_id",
                                              "item_name",          "item_sku",
                                              "item_quantity",      "item_subtotal",
                                              "item_total",         "item_meta",
                                              "shipping_items",     "fee_items",
                                              "tax_items",          "coupon_items",
                                              "order_notes",        "download_permissions"};

using Row = std::map<std::string, std::string>;

// A CSV writer as a shop's export has one: every field quoted, quotes doubled, CR LF.
std::string Export(const std::vector<std::string>& columns, const std::vector<Row>& rows) {
  // Quotes every field, even an empty one, so commas inside a value need no special case.
  auto quoted = [](const std::string& v) {
    std::string out = "\"";
    // A quote inside a value becomes two: Tea, "Earl Grey" is written as "Tea, ""Earl Grey""" and
    // reads back as one field.
    for (char ch : v) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return out + "\"";
  };
  std::string text;
  // The comma goes before each name but the first, so the header has no empty column at its end.
  for (size_t i = 0; i < columns.size(); ++i) text += (i ? "," : "") + quoted(columns[i]);
  text += "\r\n";
  for (const Row& row : rows) {
    // The loop follows the column list and not the map, because a std::map iterates in key order
    // and the fields must stand under their headers. A key that is not spelt exactly as in the
    // column list is therefore never written, and no error tells of it.
    for (size_t i = 0; i < columns.size(); ++i) {
      // A column the row does not name becomes an empty quoted field, so a row given with three
      // keys still has as many fields as the header. This is how the tests leave shipping columns
      // empty on a further line item.
      const auto it = row.find(columns[i]);
      text += (i ? "," : "") + quoted(it == row.end() ? "" : it->second);
    }
    text += "\r\n";
  }
  return text;
}

// The lines as the operator types them (code page 437), one label each.
using Typed = std::vector<std::string>;

// Runs the same labels twice, once typed at the screens and once as a batch from the export, and
// holds the batch to what the typed run printed and logged. The expected lines are thus checked
// through the program's own output. The ASSERT macros return from this helper only, not from the
// test that called it, so a caller that adds steps after it must not count on its success.
void ExpectAsTyped(const std::string& exportText, const char* mapping,
                   const std::vector<Typed>& typedLabels) {
  Session typed;
  // Both sessions are given their return address by the same call, so a difference in the output
  // comes from the label lines and not from the sender.
  typed.WithReturnAddress();
  typed.At(0);
  for (const Typed& lines : typedLabels) {
    // One label is L, its lines with a return after each, then Y without a return and the count 1
    // with one. The lines must come in the order of the screen: company, address, city, province
    // and country, postal code, comment.
    typed.Type("L");
    for (const std::string& line : lines) typed.Type(line + "\r");
    typed.Type("Y").Type("1\r");
  }
  typed.Type("q");
  // The keys of all labels are typed in before Run is called. If this run fails there is nothing
  // to compare with, so the helper ends here.
  ASSERT_EQ(typed.Run(), 0);

  // A session of its own keeps the batch's log and printer file apart from the typed ones; in a
  // shared folder the comparison would set a file against itself.
  Session batch;
  batch.WithReturnAddress();
  BatchSettings settings;
  settings.file = "-";
  settings.dataDir = batch.dir;
  settings.printerTarget = batch.Path("printer.prn");
  std::string why;
  // The mapping is looked up by its name and fills the columns of the batch's format. It has to be
  // in place before the run, since the shop's headers are not the batch's own column names. On
  // failure the reason is in why.
  ASSERT_TRUE(LoadColumns(mapping, settings.format.columns, why)) << why;
  std::istringstream in(exportText);
  std::ostringstream out, err;
  BatchStreams streams(in, out, err, false);
  ASSERT_EQ(RunLabelBatch(settings, batch.clock, streams, NoSignal), kBatchDone) << err.str();
  // The summary goes to the error stream even when all went well. It counts orders and not lines
  // of the export: three lines that make two orders must give "2 rows, 2 labels". The words are
  // plural here, so pass two labels or more.
  EXPECT_EQ(err.str(), "parvelt: (standard input): " + std::to_string(typedLabels.size()) +
                           " rows, " + std::to_string(typedLabels.size()) +
                           " labels printed and logged\n");
  // Compared as a plain truth value, so that a failure does not dump two streams of printer bytes
  // into the test's output.
  EXPECT_TRUE(batch.Printed() == typed.Printed()) << "the printer bytes differ";
  // The logs are compared through RecordTails on both sides and not as whole files, unlike the
  // printer output, which must agree to the byte.
  EXPECT_EQ(RecordTails(batch.ReadFile("ship.shp")), RecordTails(typed.ReadFile("ship.shp")));
}

// Three lines of the export make two labels: the second line has the order name of the first and
// no shipping data, so it adds none. The item quantity of 2 does not raise the number of labels
// either.
TEST(ShopExports, ShopifyOrdersPrintOneLabelRunAnOrder) {
  // Only the columns that matter are named; Export leaves the others empty. The first order has
  // its address both whole in Shipping Street and split over Address1 and Address2. The second has
  // Address1 alone, so a mapping that read only Shipping Street would find no address there.
  const std::vector<Row> rows = {
      {{"Name", "#1001"},
       {"Email", "jane@example.com"},
       {"Lineitem quantity", "2"},
       {"Lineitem name", "Mug"},
       {"Billing Name", "Jane Doe"},
       {"Shipping Name", "Jane Doe"},
       {"Shipping Street", "12 Harbour Rd, Unit 4"},
       {"Shipping Address1", "12 Harbour Rd"},
       {"Shipping Address2", "Unit 4"},
       {"Shipping Company", ""},
       {"Shipping City", "Halifax"},
       {"Shipping Zip", "B3H 1A1"},
       {"Shipping Province", "NS"},
       {"Shipping Country", "CA"},
       {"Shipping Phone", "+1 902 555 0100"},
       {"Notes", "Leave at the door"}},
      // The order's second line item: the shipping columns are left empty.
      {{"Name", "#1001"}, {"Lineitem quantity", "1"}, {"Lineitem name", "Tea, \"Earl Grey\""}},
      {{"Name", "#1002"},
       {"Shipping Name", "Marc Roy"},
       {"Shipping Address1", "45 rue Sainte-Catherine"},
       {"Shipping Company", "Café Montréal"},
       {"Shipping City", "Montréal"},
       {"Shipping Zip", "H2X 1Y4"},
       {"Shipping Province", "QC"},
       {"Shipping Country", "CA"},
       {"Lineitem name", "Beans"}},
  };
  // With an empty company the recipient's name takes the company line; with a company given, the
  // name is not on the label. NS and CA are joined as "NS, CA", and the order name becomes the
  // comment, while Notes is not used. The expected é is byte 82 hex of code page 437. The literal
  // is split after it because a hex escape takes in every hex digit that follows, and the "a" of
  // "al" is one.
  ExpectAsTyped(Export(kShopifyColumns, rows), "shopify",
                {{"Jane Doe", "12 Harbour Rd, Unit 4", "Halifax", "NS, CA", "B3H 1A1", "#1001"},
                 {std::string("Caf\x82 Montr\x82") + "al", "45 rue Sainte-Catherine",
                  std::string("Montr\x82") + "al", "QC, CA", "H2X 1Y4", "#1002"}});
}

// Here a further line item repeats the shipping columns in full, where the other shop leaves them
// empty. Lines must therefore be joined by their order: taking each line with an address as a
// label would print the first order twice.
TEST(ShopExports, WooCommerceOrdersPrintOneLabelRunAnOrder) {
  // The id and the number of the order are equal, so the expected comment is 4993 whichever of the
  // two is read.
  const Row order4993 = {{"order_id", "4993"},
                         {"order_number", "4993"},
                         {"shipping_first_name", "Jane"},
                         {"shipping_last_name", "Doe"},
                         {"shipping_address_1", "7140 W. Turquoise Ave."},
                         {"shipping_address_2", "Apt 2"},
                         {"shipping_postcode", "85345"},
                         {"shipping_city", "Peoria"},
                         {"shipping_state", "AZ"},
                         {"shipping_country", "US"},
                         {"shipping_company", ""}};
  Row item1 = order4993, item2 = order4993;  // one row a line item, the order's columns repeated
  // The item names make the two lines differ, so they cannot be joined merely for being identical.
  item1["item_name"] = "Mug";
  item2["item_name"] = "Tea";
  // This order has a company and no second address line: the company must win over the person's
  // name, and the address must end without a stray comma.
  const Row order4994 = {{"order_id", "4994"},
                         {"order_number", "4994"},
                         {"shipping_first_name", "Kai"},
                         {"shipping_last_name", "Berg"},
                         {"shipping_company", "Köln Spedition"},
                         {"shipping_address_1", "Straße 1"},
                         {"shipping_postcode", "50667"},
                         {"shipping_city", "Köln"},
                         {"shipping_state", "NW"},
                         {"shipping_country", "DE"},
                         {"item_name", "Beans"}};
  // Without a company the name is written last name first, with a comma. The bytes are code page
  // 437 again: ö is 94 hex and ß is E1 hex. The literal is split after E1 because the next letter,
  // "e", is a hex digit; after 94 comes "l", which is not, so no split is needed.
  ExpectAsTyped(
      Export(kWooColumns, {item1, item2, order4994}), "woocommerce",
      {{"Doe, Jane", "7140 W. Turquoise Ave., Apt 2", "Peoria", "AZ, US", "85345", "4993"},
       {"K\x94ln Spedition", std::string("Stra\xE1") + "e 1", "K\x94ln", "NW, DE", "50667",
        "4994"}});
}

}  // namespace
}  // namespace parvelt::test
