// The earlier Ship-To addresses of the folder's logs, for the recall at the Ship-To screen.
#pragma once

#include "entry/address_list.h"
#include "shell/app.h"

namespace parvelt {

// Notes the addresses of the archives ("mm-dd-yy.shp", oldest day first) and then of ship.shp,
// each file's records in order, so the list reads newest first. False when none of them exists.
// A record the reader cannot take ends that file's part quietly: a recall offers what it could
// read and never stops the typing with a report.
bool LoadLogAddresses(App& app, AddressList& list);

}  // namespace parvelt
