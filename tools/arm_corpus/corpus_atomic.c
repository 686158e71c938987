/* Atomics and barriers. */
int atomic_add(int *p, int v) { return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST); }
int atomic_cas(int *p, int expected, int desired) {
  /* On failure the value found is stored in expected, which is this function's own copy, so the
     caller learns only whether the swap happened. */
  return __atomic_compare_exchange_n(p, &expected, desired, 0, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
}
unsigned char atomic_xchg8(unsigned char *p, unsigned char v) {
  return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST);
}
unsigned short atomic_or16(unsigned short *p, unsigned short v) {
  return __atomic_fetch_or(p, v, __ATOMIC_RELAXED);
}
long long atomic_load64(long long *p) { return __atomic_load_n(p, __ATOMIC_SEQ_CST); }
void atomic_store64(long long *p, long long v) { __atomic_store_n(p, v, __ATOMIC_RELEASE); }
void fence(void) { __atomic_thread_fence(__ATOMIC_SEQ_CST); }
int spin(volatile int *lock) {
  int n = 0;
  /* A nonzero old value means the lock was already held; n counts those failed tries, 0 when it
     was free. */
  while (__atomic_exchange_n(lock, 1, __ATOMIC_ACQUIRE))
    ++n;
  return n;
}
