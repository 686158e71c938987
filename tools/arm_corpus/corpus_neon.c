/* Vector loops the compiler turns into NEON code. */
void vadd(float *restrict d, const float *restrict a, const float *restrict b, int n) {
  for (int i = 0; i < n; ++i)
    d[i] = a[i] + b[i] * 2.0f;
}
void vbytes(unsigned char *restrict d, const unsigned char *restrict s, int n) {
  /* The xor is cut to a byte but the sum is an int, narrowed by the store: 0xff gives 0xa5 + 0xff
     = 0x1a4, kept as 0xa4. */
  for (int i = 0; i < n; ++i)
    d[i] = (unsigned char)(s[i] ^ 0x5a) + s[i];
}
int vsum(const int *a, int n) {
  int s = 0;
  for (int i = 0; i < n; ++i)
    s += a[i];
  return s;
}
