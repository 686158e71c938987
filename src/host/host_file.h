// Whole files and hex digits for the host's readers of recorded inputs (code images, snapshots).
#pragma once
#include <string>

namespace debughost {

// The bytes of the file at path in *text; false when it cannot be opened.
bool host_read_file(const std::string &path, std::string *text);
// The value of a hex digit (either case), or -1.
int host_hex_digit(char c);
// The byte of the two hex digits at p, or -1.
int host_hex_byte(const char *p);

}  // namespace debughost
