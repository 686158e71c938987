// One row of a generated message table: the message's name, its field descriptor (the text
// exchanged when the peer asks for the interface), its id and its row flags. Generated tables
// are static, sorted by name in ascending byte order, and hold string literals. The row is the
// message group's own row type, so a generated table is handed to the group as it stands.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "stp/stp_specclass.h"

using ProtoMessageRow = STPMessageDesc;

// The row of that name, found by bisection over byte order; null when there is none (or for a
// null name).
const ProtoMessageRow *proto_find_row(const ProtoMessageRow *rows, size_t count, const char *name);
