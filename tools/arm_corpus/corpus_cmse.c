/* Security-extension address checks (the TT family) as a secure-state program makes them. */
#include <arm_cmse.h>

int region_of(void *p) { return cmse_TT(p).flags.mpu_region; }
int readable_unpriv(void *p) { return cmse_TTT(p).flags.readwrite_ok; }
int nonsecure_ok(void *p, unsigned size) { return cmse_check_address_range(p, size, CMSE_NONSECURE) != 0; }
int alt_region(void *p) { return cmse_TTA(p).flags.mpu_region; }
int alt_unpriv(void *p) { return cmse_TTAT(p).flags.sau_region; }
