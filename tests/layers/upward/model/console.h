// A lower layer reaching up: the layer check must name this line.
#pragma once

#include "menu/menu.h"
