/* The plain geometry every part shares: a mask vertex with its tangents and
 * a 4 x 4 matrix for row vectors, laid out as the host's records hold them
 * (the host's C interface takes them as they are), and for C++ a point, a
 * four-component vector and the product of two matrices. It needs nothing
 * but the language. */
#ifndef TARNWICK_GEOMETRY_GEOMETRY_H
#define TARNWICK_GEOMETRY_GEOMETRY_H

typedef struct PathVertex {
  double x;
  double y;
  double in_x;
  double in_y;
  double out_x;
  double out_y;
} PathVertex;

/* Row-major, used with row vectors (v x m): row 3 holds the translation. */
typedef struct Matrix4 {
  double m[4][4];
} Matrix4;

#ifdef __cplusplus

namespace tarnwick {

struct Point2 {
  double x;
  double y;
};

struct Vector4 {
  double x;
  double y;
  double z;
  double w;
};

inline Matrix4 Identity() {
  Matrix4 m{};
  for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0;
  return m;
}

// a x b, for row vectors: a's transform first. Each sum is taken left to
// right, one rounding per operation.
inline Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
  Matrix4 product{};
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      product.m[row][column] = ((a.m[row][0] * b.m[0][column] + a.m[row][1] * b.m[1][column]) +
                                a.m[row][2] * b.m[2][column]) +
                               a.m[row][3] * b.m[3][column];
    }
  }
  return product;
}

}  // namespace tarnwick

#endif

#endif
