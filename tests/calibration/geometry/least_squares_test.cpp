/*
 * Tests the matrix and vector allocators, which take arbitrary index bounds, and the GAUSSJ
 * solver. GAUSSJ replaces `a` with its inverse and each column of `b` with the solution for that
 * right-hand side. Singular or NaN input makes it print a message and exit with code 255, which
 * the death tests check in a child process.
 */
#include "calibration/geometry/least_squares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unistd.h>

namespace {

// A matrix [1..rows][1..cols] filled from a row-major list.
double** Matrix(int rows, int cols, std::initializer_list<double> values) {
  double** m = AllocMatrix(1, rows, 1, cols);
  // The list must supply rows * cols values, read row by row into indices starting at 1.
  auto it = values.begin();
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= cols; ++c) m[r][c] = *it++;
  }
  return m;
}

TEST(AllocMatrix, AddressesItsBoundsDirectly) {
  double** m = AllocMatrix(1, 10, 1, 2);
  ASSERT_NE(m, nullptr);
  for (int r = 1; r <= 10; ++r) {
    for (int c = 1; c <= 2; ++c) m[r][c] = r * 10 + c;
  }
  EXPECT_EQ(m[10][2], 102.0);
  FreeMatrix(m, 1, 10, 1, 2);

  int* v = AllocVector(1, 5);
  ASSERT_NE(v, nullptr);
  v[5] = 7;
  FreeVector(v, 1, 5);
  double* u = AllocDoubleVector(0, 12);
  ASSERT_NE(u, nullptr);
  u[0] = u[12] = 1.0;
  FreeDoubleVector(u, 0, 12);
  // A negative lower bound yields no vector.
  EXPECT_EQ(AllocVector(-1, 3), nullptr);
}

TEST(GAUSSJ, OneByOne) {
  double** a = Matrix(1, 1, {4.0});
  double** b = Matrix(1, 2, {2.0, 8.0});
  // 4x = 2 and 4x = 8 give 0.5 and 2; the inverse 0.25 is exact in binary.
  GAUSSJ(a, 1, b, 2);
  EXPECT_EQ(a[1][1], 0.25);
  EXPECT_EQ(b[1][1], 0.5);
  EXPECT_EQ(b[1][2], 2.0);
  FreeMatrix(a, 1, 1, 1, 1);
  FreeMatrix(b, 1, 1, 1, 2);
}

TEST(GAUSSJ, LargestElementOffTheDiagonal) {
  // [[1, 4], [2, 1]] has determinant -7 and the inverse [[-1, 4], [2, -1]] / 7.
  double** a = Matrix(2, 2, {1.0, 4.0, 2.0, 1.0});
  // Check: 1 * 1 + 4 * 2 = 9 and 2 * 1 + 1 * 2 = 4.
  double** b = Matrix(2, 1, {9.0, 4.0});  // x = (1, 2)
  GAUSSJ(a, 2, b, 1);
  EXPECT_NEAR(a[1][1], -1.0 / 7, 1e-15);
  EXPECT_NEAR(a[1][2], 4.0 / 7, 1e-15);
  EXPECT_NEAR(a[2][1], 2.0 / 7, 1e-15);
  EXPECT_NEAR(a[2][2], -1.0 / 7, 1e-15);
  EXPECT_NEAR(b[1][1], 1.0, 1e-15);
  EXPECT_NEAR(b[2][1], 2.0, 1e-15);
  FreeMatrix(a, 1, 2, 1, 2);
  FreeMatrix(b, 1, 2, 1, 1);
}

TEST(GAUSSJ, TridiagonalInverse) {
  // The second-difference matrix; its inverse is [[3,2,1],[2,4,2],[1,2,3]] / 4.
  double** a = Matrix(3, 3, {2, -1, 0, -1, 2, -1, 0, -1, 2});
  // The columns of b are e1 and 4 * e3, so the solutions are column 1 of the inverse and four
  // times column 3; 4 * inverse / 4 cancels to the bare entries.
  double** b = Matrix(3, 2, {1, 0, 0, 0, 0, 4});
  GAUSSJ(a, 3, b, 2);
  const double inverse[3][3] = {{3, 2, 1}, {2, 4, 2}, {1, 2, 3}};
  for (int r = 1; r <= 3; ++r) {
    for (int c = 1; c <= 3; ++c) EXPECT_NEAR(a[r][c], inverse[r - 1][c - 1] / 4, 1e-15);
    EXPECT_NEAR(b[r][1], inverse[r - 1][0] / 4, 1e-15);
    EXPECT_NEAR(b[r][2], inverse[r - 1][2], 1e-15);
  }
  FreeMatrix(a, 1, 3, 1, 3);
  FreeMatrix(b, 1, 3, 1, 2);
}

// The solver prints through standard output; the death tests read standard
// error, so the child sends its standard output there.
void SolveInChild(std::initializer_list<double> values, int n) {
  // Redirect before solving, so the message reaches the stream the death test reads.
  dup2(STDERR_FILENO, STDOUT_FILENO);
  double** a = Matrix(n, n, values);
  // Only the first n of the three ones are taken.
  double** b = Matrix(n, 1, {1.0, 1.0, 1.0});
  GAUSSJ(a, n, b, 1);
}

TEST(GAUSSJDeathTest, RowOfZerosIsSingular) {
  EXPECT_EXIT(SolveInChild({1.0, 2.0, 0.0, 0.0}, 2), testing::ExitedWithCode(255),
              "^GAUSSJ: Singular Matrix-2\n$");
}

TEST(GAUSSJDeathTest, DependentRowsAreSingular) {
  EXPECT_EXIT(SolveInChild({1, 2, 3, 2, 4, 6, 1, 0, 1}, 3), testing::ExitedWithCode(255),
              "GAUSSJ: Singular Matrix-2");
}

TEST(GAUSSJDeathTest, NaNLeavesNoPivot) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Every comparison with NaN is false, so no element qualifies as a pivot; the message ends in 1,
  // not 2 as in the other singular cases.
  EXPECT_EXIT(SolveInChild({nan, nan, nan, nan}, 2), testing::ExitedWithCode(255),
              "^GAUSSJ: Singular Matrix-1\n$");
}

}  // namespace
