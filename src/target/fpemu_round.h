// Internal: the rounding decision of the half codes 0-5 (0 nearest even, 1 only above one half,
// 2 one half and above, 3 never, 4 any lost bit of a positive value, 5 of a negative value;
// other codes never). Returns whether one unit is added to the kept magnitude.
#pragma once

bool fpemu_half_code_up(int code, bool guard, bool sticky, bool lowest, int negative);
