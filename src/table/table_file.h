// The table file: its reader, its writer and the path the run works on.
#pragma once

#include "table/table_reader.h"
#include "table/table_state.h"
#include "table/table_writer.h"
