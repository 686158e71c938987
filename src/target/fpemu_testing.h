// Test-only access to the two read-only settings of the software floating point.
//
// Production code never calls this; tests restore the defaults (5, off) with a scoped helper.
#pragma once

void fpemu_set_settings_for_test(int working_format, bool flush_to_zero);
