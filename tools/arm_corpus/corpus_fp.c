/* Floating point: arithmetic, conversions, comparisons, calls. */
extern double ext_fn(double);

float fmix(float a, float b, float c) { return a * b + c - a / (b + 1.0f); }
double dmix(double a, double b) { return a * b - (a + b) / (a - b + 0.5); }
int f2i(float f) { return (int)f; }
unsigned d2u(double d) { return (unsigned)d; }
double i2d(int i) { return (double)i * 0.25; }
float d2f(double d) { return (float)d; }
double f2d(float f) { return (double)f + 1.0; }
/* If either value is NaN, both comparisons are false and the result is 0, as for equal values. */
int fcmp(float a, float b) { return a < b ? -1 : a > b ? 1 : 0; }
double dabs(double x) { return x < 0 ? -x : x; }
double dsqrt(double x) { return __builtin_sqrt(x); }

double poly(const double *c, int n, double x) {
  double r = 0;
  /* Horner's scheme from the highest coefficient down: c = {1, 2, 3} and x = 2 give 3, 8, 17. With
     n at 0 the sum stays 0. */
  for (int i = n - 1; i >= 0; --i)
    r = r * x + c[i];
  return r + ext_fn(x);
}

float dot(const float *a, const float *b, int n) {
  float s = 0;
  for (int i = 0; i < n; ++i)
    s += a[i] * b[i];
  return s;
}

double many_args(double a, double b, double c, double d, double e, double f, double g, double h, double i) {
  return a + b * c - d / e + f * g - h + i;
}
