// The text a rendering queue ("cups", "cups:QUEUE") gets. The label and printout code writes the
// bytes of a dot-matrix printer: code page 437 text with the codes that steer such a printer
// (condensed print on and off) among its lines. A queue that renders text lays it out itself, so
// it gets the text as UTF-8 with those codes left out and the layout kept: line ends, tabs, and
// the form feed that ends a page. Which codes are kept is the converter's rule kLayoutOnly, said
// with the other rule in base/cp437.h.
#include "base/cp437.h"
#include "printer/printer.h"

namespace parvelt {

std::string RenderableText(std::string_view bytes) {
  return Cp437ToUtf8(bytes, Cp437Controls::kLayoutOnly);
}

}  // namespace parvelt
